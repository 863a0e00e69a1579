// The selection tool's cursors follow the screen: the "@2x" images at a device pixel ratio of
// exactly 2.0, the plain ones at any other ratio. Each ratio runs in a process of its own.

#include "InputFixture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>

// Runs in two ways. Started normally it takes the screen's ratio as it finds it; started by the
// test below it is told through the environment which ratio it must have.
TEST(SelectionCursor, PicksItsImageByTheScreenRatio)
{
    const qreal ratio = qGuiApp->devicePixelRatio();
    const QByteArray expected = qgetenv("TESSARIN_EXPECTED_RATIO");
    if (!expected.isEmpty()) {
        // The checks below follow the ratio they find, so without this one a child that ignored
        // the scale factor would pass unnoticed.
        ASSERT_DOUBLE_EQ(ratio, expected.toDouble());
    }
    // An exact comparison, not a threshold: 1.5 has to give the plain images.
    const bool doubled = ratio == 2.0;
    for (const QString &name :
         {QStringLiteral("selector_cursor"), QStringLiteral("selector_clone_cursor")}) {
        const QString path = AbstractToolData::cursorPath(name, true);
        EXPECT_EQ(path.endsWith(QLatin1String("@2x.png")), doubled) << qPrintable(path);
        const QPixmap image(path);
        ASSERT_FALSE(image.isNull()) << qPrintable(path);
        EXPECT_EQ(image.size(), doubled ? QSize(80, 80) : QSize(40, 40));
        const QCursor cursor = AbstractToolData::loadCursor(name, true, false);
        EXPECT_EQ(cursor.hotSpot(), QPoint(0, 0));
    }
    const QCursor hand =
        AbstractToolData::loadCursor(QStringLiteral("open_hand_cursor"), false, true);
    EXPECT_EQ(hand.pixmap().size(), QSize(16, 16));
    EXPECT_EQ(hand.hotSpot(), QPoint(8, 8));
}

TEST(SelectionCursor, RatiosTwoAndOneAndAHalfInProcessesOfTheirOwn)
{
    // Keeps a process that was itself started for one ratio from starting further processes.
    if (!qEnvironmentVariableIsEmpty("TESSARIN_EXPECTED_RATIO"))
        GTEST_SKIP() << "inside a ratio process";
    for (const char *factor : {"2", "1.5"}) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(factor));
        environment.insert(QStringLiteral("TESSARIN_EXPECTED_RATIO"), QString::fromLatin1(factor));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=SelectionCursor.PicksItsImageByTheScreenRatio")});
        ASSERT_TRUE(child.waitForFinished(60000)) << factor;
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << factor << "\n" << output.toStdString();
        // The exit code is also 0 when the filter matches no test, so the summary line is needed
        // to prove that one test ran and passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}
