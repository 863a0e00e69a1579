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
#include "presets/PresetsFrame.h"
#include "presets/PresetsWidget.h"
#include "presets/ProjectWizard.h"
#include "project/vProjectHandler.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/app/MessageRecord.h"
#include "tests/app/ModalAnswer.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QProcess>
#include <QPushButton>
#include <QQuickView>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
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

// From the workspace on: Render, Export as EPS and as PNG at 150 dpi, Save As, close, and a new
// process given the saved file.
void renderExportSaveCloseReopen(std::unique_ptr<MainWindow> &window)
{
    auto *hub = vEnvironment::instance();
    const QSizeF pageMm = DocumentData::size(window->findChild<vGLWidget *>()->document());
    ASSERT_FALSE(pageMm.isEmpty());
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
    // The page at 150 dpi, as the export measures the page: 2.83 points a millimetre, which is
    // 0.17 % short of 72 / 25.4 (three pixels on an A4 side).
    EXPECT_NEAR(page.width(), pageMm.width() * 2.83 * 150 / 72, 1.0);
    EXPECT_NEAR(page.height(), pageMm.height() * 2.83 * 150 / 72, 1.0);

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

// Settings and artifacts of an earlier run gone, the window shown.
std::unique_ptr<MainWindow> startRoad()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QSettings("tessarin_config", "project_config").clear();
    QDir().mkpath(QFileInfo(artifact("x")).path());
    for (const char *name : {"out.eps", "out.png", "out.kvrx", "eps-page.png"})
        QFile::remove(artifact(name));
    auto window = std::make_unique<MainWindow>();
    window->resize(1000, 760);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

// Clicks the first preset of the wizard's first tab, which must be the built-in "Lines"; the
// preset the wizard then holds, null when none.
vxGraphics clickFirstLinesPreset(ProjectWizard *wizard)
{
    PresetsFrame *frame = wizard->presetsFrame();
    if (frame->tabCount() == 0 || frame->tabCaption(0)->text() != QLatin1String("Lines"))
        return vxGraphics();
    QListWidget *list = frame->presetsWidget(0)->list();
    if (!list->isVisible() || list->count() == 0)
        return vxGraphics();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(0)).center());
    return wizard->preset();
}

} // namespace

TEST(MainRoadTest, FromAPictureThroughTheWizardToArtworkSavedAndReopened)
{
    registerProjectWizard();
    // What reaches the terminal on the way: warnings and errors only, the debug categories being
    // off unless the logging rules turn them on.
    QLoggingCategory::setFilterRules(QString());
    MessageRecord messages;
    auto window = startRoad();
    const QString picture = artifact("ramp.png");
    QImage ramp(1200, 900, QImage::Format_RGB32);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(x * 255 / 1200, x * 255 / 1200, x * 255 / 1200));
    ASSERT_TRUE(ramp.save(picture));

    auto open = answerModal<QFileDialog>([&](QFileDialog *dialog) { chooseFile(dialog, picture); });
    vxGraphics preset;
    bool finished = false;
    auto wizard = answerModal<ProjectWizard>([&](ProjectWizard *shown) {
        if (!QTest::qWaitForWindowExposed(shown))
            return;
        QSignalSpy slid(shown, &ProjectWizard::animationFinished);
        QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("nextButton")),
                          Qt::LeftButton);
        if (!slid.wait(3000))
            return;
        preset = clickFirstLinesPreset(shown);
        if (!preset)
            return;
        QTest::mouseClick(shown->findChild<QPushButton *>(QStringLiteral("finishButton")),
                          Qt::LeftButton);
        finished = true;
    });
    window->findChild<QAction *>(QStringLiteral("actionOpen"))->trigger();
    ASSERT_TRUE(open->answered);
    ASSERT_TRUE(wizard->answered);
    ASSERT_TRUE(preset) << "no Lines preset could be chosen";
    ASSERT_TRUE(finished);
    QTRY_COMPARE_WITH_TIMEOUT(window->findChild<QStackedWidget *>()->currentIndex(), 1, 10000);
    ASSERT_TRUE(window->findChild<vGLWidget *>()->document());
    renderExportSaveCloseReopen(window);
    EXPECT_EQ(messages.chatter(), QStringList());
}
