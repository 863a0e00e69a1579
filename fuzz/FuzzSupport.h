#pragma once

#include "project/DocumentKinds.h"

#include <QByteArray>
#include <QGuiApplication>

// Every target is its own program including this once. The first painter (a preview, an icon,
// a decoded picture) starts fontconfig, which keeps what it loads until the process ends: not
// ours to free, so not a leak to report.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// The readers decode pictures, which needs a GUI application object; the offscreen platform
// needs no display. Messages are dropped: the readers warn on every damaged input.
inline void startFuzzApplication()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // Kept for the whole run and never destroyed: tearing the platform down at exit only makes
    // noise in the leak report.
    static QGuiApplication *application = new QGuiApplication(argc, argv);
    Q_UNUSED(application);
    registerDocumentKinds();
}
