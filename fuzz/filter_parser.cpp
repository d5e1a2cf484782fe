// The dataset filter parser on any text: a tree whose links stay inside it, or DataSetError.

#include "FuzzSupport.h"

#include "core/DataSetError.h"
#include "core/FilterExpression_p.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        const auto expression = FilterExpression::parse(bytesText(data, size));
        const auto &nodes = expression->nodes();
        if (expression->root() < 0 || std::size_t(expression->root()) >= nodes.size())
            __builtin_trap();
        for (const auto &node : nodes) {
            if (node.kind != FilterExpression::Node::Kind::Compare
                && (node.left < 0 || node.right < 0 || std::size_t(node.left) >= nodes.size()
                    || std::size_t(node.right) >= nodes.size()))
                __builtin_trap();
        }
    } catch (const DataSetError &) { }
    return 0;
}
