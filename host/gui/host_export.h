#pragma once

// Export macro of the host library: every class or function used from outside carries it, the
// rest stays hidden.
#if defined(HOST_BUILD_LIBRARY)
#define HOST_EXPORT __attribute__((visibility("default")))
#else
#define HOST_EXPORT
#endif
