#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

// Mesa's driver, and the GLX vendor library that libglvnd loads for it, are unloaded before the
// leak check runs once the last context goes, which leaves their own allocations without a
// module name to suppress (or, for globals of the vendor library, without the pointer that held
// them): under AddressSanitizer both are kept loaded to the end. Call before the first OpenGL
// context is made. Any other build loads nothing here.
inline void keepMesaDriverLoaded()
{
#if defined(__SANITIZE_ADDRESS__)
    dlopen("swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
#endif
}
