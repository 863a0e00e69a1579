#include "app/MainWindow.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "panels/JpegDialog.h"
#include "project/vProjectHandler.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/app/ModalAnswer.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QQuickView>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

// From a document on the workspace to artwork rendered, exported as EPS and PNG, saved, and read
// again by a new process, through the window's commands and the dialogs they open, answered as
// a user answers them.

namespace {

QString artifact(const QString &name)
{
    return testArtifactPath(QStringLiteral("main-road"), name);
}

// The number of dark pixels Ghostscript paints for the EPS file; -1 when it cannot run.
int ghostscriptInk(const QString &eps, const QString &png)
{
    QProcess gs;
    gs.start(QStringLiteral("timeout"),
             {QStringLiteral("60"), QStringLiteral("gs"), QStringLiteral("-dSAFER"),
              QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dEPSCrop"),
              QStringLiteral("-sDEVICE=pnggray"), QStringLiteral("-r72"),
              QStringLiteral("-sOutputFile=") + png, eps});
    if (!gs.waitForFinished(70000) || gs.exitCode() != 0)
        return -1;
    const QImage page(png);
    int ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ink += qGray(page.pixel(x, y)) < 128;
    return ink;
}

// Whether a top-level window of that name is shown on the display within the time.
bool windowShown(const QString &name, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QProcess tree;
        tree.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        tree.waitForFinished(5000);
        if (QString::fromLocal8Bit(tree.readAllStandardOutput())
                .contains(QLatin1Char('"') + name + QLatin1Char('"')))
            return true;
        QTest::qWait(200);
    }
    return false;
}

} // namespace

TEST(MainRoadTest, RenderedArtworkIsExportedSavedAndOpenedByANewProcess)
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QSettings("tessarin_config", "project_config").clear();
    QDir().mkpath(QFileInfo(artifact("x")).path());
    for (const char *name : {"out.eps", "out.png", "out.kvrx", "eps-page.png"})
        QFile::remove(artifact(name));

    auto window = std::make_unique<MainWindow>();
    window->resize(1000, 760);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    vGLWidget *canvas = window->findChild<vGLWidget *>();
    auto *hub = vEnvironment::instance();

    // A 100 x 80 mm page at 72 dpi over a grey ramp, one mesh of lines covering it.
    const vxGraphics document = DocumentData::create(QSizeF(100, 80), 72);
    const vxGraphics model = DocumentData::model(document);
    {
        DocumentGuard::Hold hold;
        QImage ramp(283, 227, QImage::Format_RGB32);
        for (int y = 0; y < ramp.height(); ++y)
            for (int x = 0; x < ramp.width(); ++x)
                ramp.setPixel(
                    x, y,
                    qRgb(x * 255 / ramp.width(), x * 255 / ramp.width(), x * 255 / ramp.width()));
        LrSectionData::setSourcePict(model, PictData::create(ramp, 1.0, 1.0));
        const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 283, 227));
        mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
        model.as<GraphicsBaseData>()->appendChild(mesh);
    }
    canvas->setDocument(document);
    hub->setModel(model);
    emit hub->showWorkspaceRequest();

    // The render thread reports every pass it ends; the command's pass is the one that starts
    // after it.
    vStrokesProcessor &renderer = vProjectHandler::instance()->renderThread();
    QSignalSpy begun(hub, &vEnvironment::renderingBegin);
    QSignalSpy finished(hub, &vEnvironment::renderingFinished);
    const int passes = renderer.passesDone();
    window->findChild<QAction *>(QStringLiteral("actionRender"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(renderer.passesDone() > passes && !renderer.isArmed(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 5000);
    EXPECT_FALSE(begun.isEmpty());

    QAction *exportAction = window->findChild<QAction *>(QStringLiteral("actionExport"));
    auto eps = answerModal<QFileDialog>(
        [](QFileDialog *dialog) { chooseFile(dialog, artifact("out.eps")); });
    exportAction->trigger();
    ASSERT_TRUE(eps->answered);
    ASSERT_TRUE(QFileInfo::exists(artifact("out.eps")));
    EXPECT_GT(ghostscriptInk(artifact("out.eps"), artifact("eps-page.png")), 0);

    auto png = answerModal<QFileDialog>(
        [](QFileDialog *dialog) { chooseFile(dialog, artifact("out.png")); });
    auto resolution = answerModal<JpegDialog>([](JpegDialog *dialog) {
        dialog->resolutionBox()->setValue(150);
        dialog->accept();
    });
    exportAction->trigger();
    ASSERT_TRUE(png->answered);
    ASSERT_TRUE(resolution->answered);
    const QImage page(artifact("out.png"));
    // The page, 100 x 80 mm, at 150 dpi: 590.6 x 472.4 pixels. The raster export rounds the
    // page to whole points and then down to whole pixels, which loses up to two pixels.
    EXPECT_NEAR(page.width(), 100 / 25.4 * 150, 2.0);
    EXPECT_NEAR(page.height(), 80 / 25.4 * 150, 2.0);

    auto saveAs = answerModal<QFileDialog>(
        [](QFileDialog *dialog) { chooseFile(dialog, artifact("out.kvrx")); });
    window->findChild<QAction *>(QStringLiteral("actionSave_As"))->trigger();
    ASSERT_TRUE(saveAs->answered);
    ASSERT_TRUE(QFileInfo::exists(artifact("out.kvrx")));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tessarin 2- out.kvrx"));

    // Saved: the close asks nothing, writes the window's settings, stops the render thread and
    // empties both panels.
    auto prompt = answerModal<QDialog>([](QDialog *dialog) { dialog->reject(); });
    vProjectHandler *handler = vProjectHandler::instance();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(prompt->answered);
    EXPECT_FALSE(handler->renderThread().isRunning());
    QSettings store("tessarin_config", "project_config");
    for (const char *key :
         {"__geo_data", "__state_data", "show_preview", "show_history", "show_advanced"})
        EXPECT_TRUE(store.contains(key)) << key;
    int emptied = 0;
    for (QWindow *each : QGuiApplication::allWindows()) {
        if (auto *view = qobject_cast<QQuickView *>(each))
            emptied += view->source() == QUrl(QStringLiteral("qrc:/qml/resources/qml/Empty.qml"));
    }
    EXPECT_EQ(emptied, 2);
    window.reset();

#ifdef TESSARIN_EXECUTABLE
    QTemporaryDir config;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TESSARIN_EXECUTABLE), {artifact("out.kvrx")});
    ASSERT_TRUE(program.waitForStarted(10000));
    EXPECT_TRUE(windowShown(QStringLiteral("Tessarin 2- out.kvrx"), 30000));
    program.kill();
    program.waitForFinished(5000);
#else
    ADD_FAILURE() << "the program to reopen the project with is not known to this test";
#endif
}
