#pragma once

#include "model/DocumentGuard.h"
#include "model/vEnvironment.h"
#include "tests/support/HangBound.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QVector>

// The hub's rendering announcements in the order the GUI thread receives them: "begin <title>",
// "<text> <percent>", "end <success>" and "update".
struct RenderAnnouncements
{
    RenderAnnouncements()
    {
        vEnvironment *hub = vEnvironment::instance();
        QObject::connect(hub, &vEnvironment::renderingBegin, &receiver,
                         [this](const QString &title) { log << "begin " + title; });
        QObject::connect(hub, &vEnvironment::renderingProgress, &receiver,
                         [this](const QString &text, int percent) {
                             log << QStringLiteral("%1 %2").arg(text).arg(percent);
                             if (text == QLatin1String("Progress"))
                                 progress << percent;
                         });
        QObject::connect(hub, &vEnvironment::renderingFinished, &receiver,
                         [this](bool success) { log << QStringLiteral("end %1").arg(success); });
        QObject::connect(hub, &vEnvironment::updateWorkspace, &receiver,
                         [this] { log << QStringLiteral("update"); });
    }

    // Passes whose end (renderingFinished, then the pass's own updateWorkspace) has arrived.
    int endedPasses() const
    {
        int ends = 0;
        for (int i = 0; i + 1 < log.size(); ++i) {
            if (log.at(i).startsWith(QLatin1String("end ")) && log.at(i + 1) == "update")
                ++ends;
        }
        return ends;
    }

    // Runs the event loop until `passes` passes have ended; false when the pass hangs (see
    // HangBound: a slow pass on a loaded machine still ends). The caller reads the tree next, as
    // the GUI thread does: under the guard, which also orders it after everything the pass wrote.
    bool waitForPasses(int passes)
    {
        HangBound bound;
        while (endedPasses() < passes) {
            if (bound.expired())
                return false;
            QTest::qWait(1);
        }
        DocumentGuard::Hold read(DocumentGuard::Read);
        return true;
    }

    QObject receiver;
    QStringList log;
    QVector<int> progress;
};

// Collects the warnings logged while it lives.
class WarningCapture
{
public:
    WarningCapture()
    {
        sink = &warnings;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type == QtWarningMsg && sink)
                    sink->append(text);
            });
    }
    ~WarningCapture()
    {
        qInstallMessageHandler(previous);
        sink = nullptr;
    }
    WarningCapture(const WarningCapture &) = delete;
    WarningCapture &operator=(const WarningCapture &) = delete;

    QStringList warnings;

private:
    static inline QStringList *sink = nullptr;
    QtMessageHandler previous = nullptr;
};
