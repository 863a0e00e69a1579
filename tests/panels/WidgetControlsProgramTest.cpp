// The continuity control in a program of its own on a display of the test's own, its upper
// handle dragged by xdotool as a user's mouse would: real X button and motion events.

#include "tests/support/PrivateDisplay.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef WIDGET_CONTROLS_HARNESS

TEST(WidgetControlsProgram, XdotoolDragOfTheUpperHandleStoresTheLimits)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    PrivateDisplay screen;
    ASSERT_TRUE(screen.start());
    DisplayedProgram program(screen);
    ASSERT_TRUE(program.start(QStringLiteral(WIDGET_CONTROLS_HARNESS), home.path(), {}));
    ASSERT_TRUE(program.findMainWindow()) << program.standardError().toStdString();

    QString output;
    // Reading drains the pipe, so the text is kept in output and searched from its start on each
    // call. The first line with the prefix comes back split at spaces, with the prefix word at
    // index 0; an empty list means that it is not there yet.
    const auto lineStarting = [&](const QString &prefix) {
        output += QString::fromUtf8(program.process.readAllStandardOutput());
        for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(prefix))
                return line.split(QLatin1Char(' '));
        }
        return QStringList();
    };
    QStringList handle;
    ASSERT_TRUE(pollFor(
        [&] { return (handle = lineStarting(QStringLiteral("handle "))).size() == 4; }, 30000))
        << output.toStdString();
    const int x = handle[1].toInt();
    const int y = handle[2].toInt();
    const int width = handle[3].toInt();
    // The width divides the move in the expected value below. Above 100 it also keeps 30 pixels
    // inside the range: at 101 the position is 128 + 75.7, still under 255.
    ASSERT_GT(width, 100);

    program.xdotool({QStringLiteral("mousemove"), QString::number(x), QString::number(y)});
    program.xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    program.xdotool({QStringLiteral("mousemove"), QString::number(x + 30), QString::number(y)});
    program.xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});

    QStringList limits;
    ASSERT_TRUE(pollFor(
        [&] { return (limits = lineStarting(QStringLiteral("limits "))).size() == 5; }, 30000))
        << output.toStdString();
    // The position is cut to an integer before it is taken from 255: at width 300 it is 128 + 25.5
    // = 153.5, cut to 153, which gives 102.
    const int expectedUp = 255 - int(128 + 30 * 255.0 / width);
    EXPECT_EQ(limits[1].toInt(), expectedUp) << output.toStdString();
    // The lower handle was not touched, so its limit stays 227.
    EXPECT_EQ(limits[2].toInt(), 227);
    EXPECT_EQ(limits[3].toInt(), expectedUp);
    EXPECT_EQ(limits[4].toInt(), 227);
    EXPECT_EQ(output.count(QStringLiteral("limits")), 1) << "one finished edit";
}

#endif
