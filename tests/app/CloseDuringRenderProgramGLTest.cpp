// The window closed by the window manager (Alt+F4) while the first pass over a dense project
// still runs: the first close ends the pass and the process.

#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/ProjectFileWriter.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/app/ProgramRoad.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/SanitizerTime.h"
#include "tests/support/ScreenRuns.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

using Linear = LinearStrokesTemplateData;

// A page-wide form of lines a twentieth of a millimetre apart over a gradient: its first pass
// takes far longer than the test waits.
bool writeDenseProject(const QString &path)
{
    const QSizeF pageMm(300.0, 220.0);
    const vxGraphics document = DocumentData::create(pageMm, 72.0);
    const vxGraphics model = DocumentData::model(document);
    QImage picture(850, 624, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 255 / picture.width(), y * 255 / picture.height(), 90));
    LrSectionData::setSourcePict(model, PictData::create(picture, 1.0, 1.0));
    const vxGraphics mesh = FreeMeshData::create(QRectF(QPointF(0, 0), pageMm * 2.83465));
    groupOf(model)->append(mesh);
    GraphicsBaseData::setParent(mesh, model);
    const vxGraphics linear = Linear::create();
    linear->setDoubleProperty(Linear::IntervalId, 0.05);
    groupOf(mesh)->append(linear);
    GraphicsBaseData::setParent(linear, mesh);
    const QByteArray bytes = projectFileBytes(document, Qt::white);
    document->dispose();
    return !bytes.isEmpty() && saveBytesAtomically(path, bytes) == SaveFailure::None;
}

// The canvas lays such a page down in parts, one a frame, with the event loop running between
// them: the close is taken at the end of the part under way, not after the whole page.
TEST(CloseDuringRenderProgram, TheFirstCloseEndsTheFirstPassAndTheProcess)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString project = home.filePath(QStringLiteral("dense.kvrx"));
    ASSERT_TRUE(writeDenseProject(project));

    PrivateDisplay display;
    DisplayedProgram program(display);
    START_ROAD(display, program, road::Launch(home.path(), {project}));
    // The project is in once the window is named after it; its first pass then runs (the
    // canvas may wait for the pass before it paints the page).
    ASSERT_TRUE(pollFor(
        [&] { return program.windowName(program.window).contains(QStringLiteral("dense")); },
        60000));
    pollFor([&] { return !findPage(display.grab(), program.geometry).isEmpty(); }, 3000);
    display.grab().save(testArtifactPath(QStringLiteral("roads"), QStringLiteral("dense-open.png")));
    ASSERT_EQ(program.process.state(), QProcess::Running) << "the pass ended before the close";

    QElapsedTimer clock;
    clock.start();
    program.keysTo(program.window, {QStringLiteral("alt+F4")});
    const bool ended = program.waitForExit(5000 * SanitizerTimeFactor);
    EXPECT_TRUE(ended) << "still running " << clock.elapsed() << " ms after the close";
    RecordProperty("close_to_exit_ms", int(clock.elapsed()));
    if (ended) {
        EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process.exitCode(), 0);
        const QString errors = program.standardError();
        EXPECT_FALSE(errors.contains(QLatin1String("QThread: Destroyed"))) << errors.toStdString();
    }
}

} // namespace
