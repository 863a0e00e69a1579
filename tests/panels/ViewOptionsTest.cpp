/*
 * Checks the order in which the source image settings are stored and announced. Each setter must
 * store its value first, then emit the visibility signal, then the repaint, so that a receiver
 * reading the globals sees the new state. The settings and the hub are shared by the whole
 * process, so each case starts from visible at 0.9 and the log puts that back.
 */
#include "model/vEnvironment.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace ViewOptionsTestFile {

namespace {

// Each signal of the hub the setters use, with the two values as a receiver reads them then.
struct SignalLog
{
    SignalLog()
    {
        vEnvironment *hub = vEnvironment::instance();
        connections << QObject::connect(hub, &vEnvironment::sourceVisibleChanged, [this](bool on) {
            record(QStringLiteral("visible(%1)").arg(on));
        });
        connections << QObject::connect(hub, &vEnvironment::updateWorkspace,
                                        [this] { record(QStringLiteral("update")); });
        connections << QObject::connect(hub, &vEnvironment::zoomToFit,
                                        [this] { record(QStringLiteral("fit")); });
    }
    // Disconnects first: the lambdas hold this object, and the resets below would otherwise be
    // logged.
    ~SignalLog()
    {
        for (const QMetaObject::Connection &c : qAsConst(connections))
            QObject::disconnect(c);
        setSourceImageVisible(true);
        setSourceImageOpacity(0.9);
    }
    void record(const QString &what)
    {
        // Reads the globals at the moment of the signal, so a setter that emitted before storing
        // would show the old value here.
        entries
            << QStringLiteral("%1 %2 %3").arg(what).arg(sourceImageVisible).arg(sourceImageOpacity);
    }
    QList<QMetaObject::Connection> connections;
    QStringList entries;
};

TEST(ViewOptions, SettersStoreFirstThenAnnounceVisibilityThenRepaint)
{
    // An entry reads as signal, stored flag, stored opacity. After an opacity change the signal's
    // argument tells only whether the opacity is above zero: "visible(1) 0 0.25" comes while the
    // image is still hidden.
    const struct
    {
        const char *name;
        std::function<void()> steps;
        QStringList expected;
    } cases[] = {
        {"hide", [] { setSourceImageVisible(false); }, {"visible(0) 0 0.9", "update 0 0.9"}},
        {"opacity zero keeps the flag",
         [] { setSourceImageOpacity(0.0); },
         {"visible(0) 1 0", "update 1 0"}},
        {"opacity after hiding reports above zero",
         [] {
             setSourceImageVisible(false);
             setSourceImageOpacity(0.25);
         },
         {"visible(0) 0 0.9", "update 0 0.9", "visible(1) 0 0.25", "update 0 0.25"}},
        {"opacity from the slider",
         [] { setSourceImageOpacity(37 / 100.0); },
         {"visible(1) 1 0.37", "update 1 0.37"}},
        {"zoom to fit", [] { requestZoomToFit(); }, {"fit 1 0.9"}},
    };
    for (const auto &c : cases) {
        // Reset before the log connects, so these signals stay out of its entries.
        setSourceImageVisible(true);
        setSourceImageOpacity(0.9);
        SignalLog log;
        c.steps();
        EXPECT_EQ(log.entries, c.expected) << c.name << ": " << qPrintable(log.entries.join(" | "));
    }
}

} // namespace

} // namespace ViewOptionsTestFile
