#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

// Mesa unloads its driver before the leak check runs, which leaves the driver's own allocations
// without a module name to suppress: under AddressSanitizer it is kept loaded (and so named) to
// the end. Call before the first OpenGL context is made.
inline void keepMesaDriverLoaded()
{
#if defined(__SANITIZE_ADDRESS__)
    dlopen("swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
#endif
}
