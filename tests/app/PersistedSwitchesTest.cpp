/*
 * Checks that flipping a switch stores "1" or "0" in the settings at once and that the getter
 * agrees, then reads the same keys through Python's config parser.
 */
#include "canvas/vGLWidget.h"
#include "project/vProjectHandler.h"
#include "tests/app/ConfigParser.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace {

QString stored(const char *key)
{
    // A missing key gives an empty string, which matches neither "1" nor "0".
    return QSettings("tessarin_config", "project_config").value(key).toString();
}

TEST(PersistedSwitches, CanvasWritesTheTextBeforeTheFlag)
{
    vGLWidget canvas;
    for (bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        canvas.setShowBounds(on);
        EXPECT_EQ(stored("002"), on ? "1" : "0");
        EXPECT_EQ(canvas.isShowingBounds(), on);
        // Set opposite to the bounds, so that swapped keys would be noticed.
        canvas.setShowSelection(!on);
        EXPECT_EQ(stored("003"), on ? "0" : "1");
        EXPECT_EQ(canvas.isShowingSelection(), !on);
    }
    if (!configParserAvailable())
        GTEST_SKIP() << "python3 is not installed";
    // The last pass had on = true, which leaves 002 at 1 and 003 at 0.
    EXPECT_EQ(readByConfigParser({"002", "003"}), QStringLiteral("1 0"));
}

} // namespace

namespace {

TEST(PersistedSwitches, AutomaticRenderingWritesTheTextBeforeTheFlag)
{
    vGLWidget canvas;
    vProjectHandler *handler = vProjectHandler::createInstance(&canvas);
    for (bool on : {false, true, false}) {
        SCOPED_TRACE(on);
        handler->setAutoRender(on);
        EXPECT_EQ(stored("001"), on ? "1" : "0");
        EXPECT_EQ(handler->autoRender(), on);
    }
    if (configParserAvailable()) {
        EXPECT_EQ(readByConfigParser({"001"}), QStringLiteral("0"));
    }
    delete handler;
    // The canvas is local to this test, so the shared environment is cleared before it goes.
    vEnvironment::instance()->setGLWidget(nullptr, nullptr);
}

} // namespace
