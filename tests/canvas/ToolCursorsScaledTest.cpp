#include "canvas/FillerToolData.h"
#include "canvas/MaskLassoToolData.h"
#include "canvas/PencilToolData.h"
#include "canvas/RulerToolData.h"
#include "canvas/ZoomToolData.h"
#include "canvas/vGLWidget.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The pencil's, the lasso's, the fill tool's, the zoom's and the ruler's cursors at device pixel ratio 2: the "@2x" images, twice the
// pixels, the same hot spots in logical pixels. The ratio is fixed when the application starts,
// so the test runs itself again under QT_SCALE_FACTOR=2 (with its settings in a folder of its
// own) and reads the inner run's verdict.

namespace {

const char *InnerRun = "TESSARIN_SCALED_CURSOR_RUN";

void checkCursor(const QCursor &cursor, const QSize &logical, const QPoint &hotSpot)
{
    const QPixmap pixmap = cursor.pixmap();
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), 2.0);
    EXPECT_EQ(pixmap.size(), logical * 2);
    EXPECT_EQ(cursor.hotSpot(), hotSpot);
}

} // namespace

TEST(ToolCursorsAtRatioTwo, TheDoubledImagesAreTaken)
{
    if (qEnvironmentVariableIsSet(InnerRun)) {
        ASSERT_DOUBLE_EQ(qGuiApp->devicePixelRatio(), 2.0);
        const vxGraphics pencil(new PencilToolData(nullptr));
        checkCursor(PencilToolData::of(pencil)->toolCursor(), QSize(40, 40), QPoint(20, 20));
        const vxGraphics lasso(new MaskLassoToolData(nullptr));
        for (const int mode : {1, 2, 3, 4, 5})
            checkCursor(MaskLassoToolData::of(lasso)->cursorFor(mode), QSize(32, 32),
                        QPoint(11, 25));
        // The fill tool shows its other modes' cursors only while keys are held; the one it
        // starts with stands for them (the key test shows the switch).
        const vxGraphics fill(new FillerToolData(nullptr));
        checkCursor(fill.as<FillerToolData>()->toolCursor(), QSize(30, 30), QPoint(14, 22));
        const vxGraphics zoom(new ZoomToolData(nullptr));
        checkCursor(zoom.as<ZoomToolData>()->toolCursor(), QSize(24, 24), QPoint(0, 0));
        const vxGraphics ruler(new RulerToolData(nullptr));
        checkCursor(ruler.as<RulerToolData>()->toolCursor(), QSize(40, 40), QPoint(20, 20));
        return;
    }
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    environment.insert(QString::fromLatin1(InnerRun), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ToolCursorsAtRatioTwo.TheDoubledImagesAreTaken")});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}
