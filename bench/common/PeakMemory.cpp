/*
 * Reads the process's own memory fields from /proc and, from two of them, works out how far a
 * piece of work raised the peak.
 */
#include "PeakMemory.h"

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

long processStatusKb(const char *key)
{
    long value = -1;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t length = std::strlen(key);
        while (std::fgets(line, sizeof line, status)) {
            // The colon must follow directly, so a key never matches a longer field name.
            if (std::strncmp(line, key, length) == 0 && line[length] == ':')
                value = std::atol(line + length + 1);
        }
        std::fclose(status);
    }
    return value;
}

double peakMbOf(const std::function<void()> &work)
{
    malloc_trim(0);
    FILE *clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear)
        return -1;
    std::fputs("5", clear);
    std::fclose(clear);
    const long before = processStatusKb("VmRSS");
    work();
    // Both readings are in kB: a rise of 3072 gives 3.0.
    return double(processStatusKb("VmHWM") - before) / 1024;
}
