#include "project/DocumentKinds.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

// Under LeakSanitizer: allocations that Qt's platform plugins keep until the process ends are not
// ours to free.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\n"
           "leak:libqxcb.so\n"
           "leak:libxcb\n"
           "leak:libfontconfig.so\n";
}

// Under ThreadSanitizer: Qt, Mesa and the X libraries are not instrumented, so the locks they
// take are invisible and their own memory traffic (posted events, shared string data, driver
// buffers) would be reported against the threads that merely called them. Their calls into the
// intercepted libc functions are left out; every access made by our code is still checked.
extern "C" const char *__tsan_default_suppressions()
{
    return "called_from_lib:libQt5Core.so\n"
           "called_from_lib:libQt5Gui.so\n"
           "called_from_lib:libQt5Widgets.so\n"
           "called_from_lib:libQt5XcbQpa.so\n"
           "called_from_lib:libqxcb.so\n"
           "called_from_lib:libqoffscreen.so\n"
           "called_from_lib:libGLX_mesa.so\n"
           "called_from_lib:libgallium\n"
           "called_from_lib:swrast_dri.so\n"
           "called_from_lib:libxcb\n"
           "called_from_lib:libfontconfig.so\n";
}

// Every test binary shares this main: the document objects need a Qt application object, and the
// settings must never touch the developer's own configuration. Each process gets folders of its
// own: QStandardPaths' test mode would send every test process to one shared ~/.qttest, where a
// test that changes a setting races the others.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", home.path().toUtf8()); // private (0700), as Qt wants it

    QApplication app(argc, argv);
    registerDocumentKinds();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
