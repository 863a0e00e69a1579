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
