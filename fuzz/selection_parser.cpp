// The selection-string parser on any text: its codes, formatted again, parse to the same codes.

#include "FuzzSupport.h"

#include "core/SelectionString.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const int maxKeyLength = size > 0 ? data[0] % 12 : 0;
    try {
        const Selection selection = parseSelection(bytesText(data, size), maxKeyLength);
        if (!selection.all && !selection.codes.isEmpty()) {
            const Selection again = parseSelection(formatSelection(selection.codes), maxKeyLength);
            if (again.codes != selection.codes)
                __builtin_trap();
        }
    } catch (const SelectionError &) { }
    return 0;
}
