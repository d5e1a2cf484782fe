#pragma once

#include <functional>

// The peak resident memory of a piece of work above what the process held when it began, in MB:
// the heap is trimmed and the kernel's high-water mark reset (clear_refs) first, so that neither
// what earlier work freed nor its peak counts. -1 when the kernel does not offer the reset.
double peakMbOf(const std::function<void()> &work);

// VmRSS, VmHWM or another field of /proc/self/status, in kB; -1 when absent.
long processStatusKb(const char *key);
