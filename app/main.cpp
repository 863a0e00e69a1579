#include "app/MesaDriverKept.h"
#include "app/TessarinApp.h"

#if defined(__SANITIZE_ADDRESS__)
// Under LeakSanitizer: what Qt's platform plugins, Mesa, fontconfig and D-Bus keep until the
// process ends is not ours to free (the list of the tests' suppressions file, so that the program
// started by hand checks as the tests do). LSAN_OPTIONS may add a file of its own.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:libqxcb.so\n"
           "leak:libQt5XcbQpa.so\n"
           "leak:libxcb\n"
           "leak:libfontconfig.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:swrast_dri.so\n"
           "leak:libdbus-1.so\n";
}
#endif

int main(int argc, char *argv[])
{
    keepMesaDriverLoaded();
    setProcessDefaults();
    TessarinApp application(argc, argv);
    applyApplicationLook(application);
    return application.exec();
}
