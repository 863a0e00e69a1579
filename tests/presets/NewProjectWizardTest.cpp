/*
 * Runs the project wizard the way the program does, by a signal from the hub, and checks what it
 * leaves behind: document, model, undo stack and painted canvas. Each test builds a WizardHandler
 * and passes runWizard a driver that works the modal wizard with drops, clicks and keys. The
 * driver's complaints are gathered as text and asserted once the wizard has closed. Tests that
 * wait for rendering read the count of finished passes before the wizard runs, since waitForPass
 * needs that number to tell a new pass from an old one.
 */
#include "WizardTestSupport.h"

#include "canvas/SelectionToolData.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsFrame.h"
#include "presets/PresetsWidget.h"
#include "project/vProjectHandler.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "tests/support/InkCompare.h"
#include "tests/support/TestArtifacts.h"

#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace NewProjectWizardTestFile {

namespace {

// A shown canvas with a project handler of its own, and the wizard registered as the handler's.
struct WizardHandler
{
    // The canvas is made before the body runs because the handler created there takes a plain
    // pointer to it.
    WizardHandler() : canvas(std::make_unique<vGLWidget>(nullptr, 0))
    {
        registerProjectWizard();
        // The askers are set on the class, not on one wizard, and come from a member of this
        // object; the destructor therefore puts empty ones back.
        ProjectWizard::setDefaultAskers(asked.askers());
        canvas->setFormat(vGLWidget::surfaceFormat(0));
        canvas->resize(420, 560);
        canvas->show();
        // gtest's ASSERT macros cannot be used in a constructor, so the result is kept for each
        // test to assert.
        exposed = QTest::qWaitForWindowExposed(canvas.get());
        handler = std::make_unique<vProjectHandler>(canvas.get());
        vProjectAskers askers;
        askers.warn = [this](const QString &text) { asked.warnings << text; };
        handler->setAskers(askers);
    }
    ~WizardHandler()
    {
        // Destroyed by hand, so that the handler goes while the canvas and the hub's link to it
        // are still in place.
        handler.reset();
        ProjectWizard::setDefaultAskers(ProjectWizardAskers());
        // The hub outlives this fixture and must not be left holding the canvas, which is
        // destroyed with the members after this body.
        vEnvironment::instance()->setGLWidget(nullptr, nullptr);
        // One test hides the source image; showing it here undoes that even when an ASSERT ended
        // the test early.
        setSourceImageVisible(true);
    }

    // Runs the wizard the hub asks for, with `drive` acting on it while it is shown modally. The
    // driver's own checks go into `failures`; a failed driver cancels the wizard.
    void runWizard(bool newProject, const std::function<bool(ProjectWizard *)> &drive)
    {
        // Armed before the signal is emitted: the emit returns only when the modal wizard has
        // closed, so the driver has to run from the wizard's own event loop.
        QTimer::singleShot(0, [&] {
            ProjectWizard *wizard = nullptr;
            // Up to 500 tries 10 ms apart, about five seconds; qWait keeps events running so the
            // wizard can appear meanwhile.
            for (int i = 0; i < 500 && !wizard; ++i) {
                wizard = qobject_cast<ProjectWizard *>(QApplication::activeModalWidget());
                if (!wizard)
                    QTest::qWait(10);
            }
            if (!wizard) {
                failures << "no wizard was shown";
                return;
            }
            // A wizard that was not exposed is rejected without calling the driver. Rejecting ends
            // the modal loop, without which the emit below would not return; a driver that returns
            // true must have closed the wizard itself, by Ok or Escape.
            if (!QTest::qWaitForWindowExposed(wizard) || !drive(wizard))
                wizard->reject();
        });
        emit vEnvironment::instance()->actionWizardRequest(newProject);
    }

    // Declared ahead of the canvas and the handler and so destroyed after both: the handler's warn
    // callback writes into it.
    WizardAsked asked;
    std::unique_ptr<vGLWidget> canvas;
    std::unique_ptr<vProjectHandler> handler;
    // Plain text instead of gtest assertions, because a driver returns bool and the ASSERT macros,
    // which return nothing, do not compile there.
    QStringList failures;
    bool exposed = false;
};

// Clicks the first preset of the first tab, the built-in "Lines" package, as a user does; the
// preset the wizard then holds, null when the click chose none.
vxGraphics clickFirstLinesPreset(ProjectWizard *wizard, QStringList &failures)
{
    PresetsFrame *frame = wizard->presetsFrame();
    if (frame->tabCount() == 0 || frame->tabCaption(0)->text() != QLatin1String("Lines")) {
        failures << "no Lines tab first";
        return vxGraphics();
    }
    PresetsWidget *lines = frame->presetsWidget(0);
    QListWidget *list = lines->list();
    // An empty list has no item 0, so this comes before the tile is read and clicked.
    if (!list->isVisible() || list->count() == 0) {
        failures << "the Lines list is not shown";
        return vxGraphics();
    }
    // Read before the click, so that the tile's own preset is compared with what the wizard took.
    // A null here counts as a failure too; otherwise two nulls would pass as a match.
    const vxGraphics shown = lines->presetOf(list->item(0));
    // The click goes to the viewport because visualItemRect gives viewport coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(0)).center());
    if (!shown || wizard->preset() != shown) {
        failures << "the click chose no preset";
        return vxGraphics();
    }
    return shown;
}

// Presses the button with that object name and waits up to three seconds for the slide to end.
// wait() reports only a signal that arrives while it is waiting, so the animation must finish
// after the click has returned.
bool slideWithButton(ProjectWizard *wizard, const char *name)
{
    QSignalSpy finished(wizard, &ProjectWizard::animationFinished);
    QTest::mouseClick(wizard->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
    return finished.wait(3000);
}

void clickOk(ProjectWizard *wizard)
{
    QTest::mouseClick(wizard->findChild<QPushButton *>(QStringLiteral("finishButton")),
                      Qt::LeftButton);
}

// Types a value into a spin box as a user does; Tab ends the edit (Return would also press the
// dialog's default button).
void typeInto(QAbstractSpinBox *field, const QString &text)
{
    field->setFocus();
    // With the old value selected, the typed text replaces it instead of being inserted into it.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
}

// The windows of the X display with the title, as another program finds them.
QStringList windowsTitled(const QString &title)
{
    // Gives one decimal window id per line of output, comparable with QString::number(winId()).
    // The list is empty when the tool cannot be started or takes longer than ten seconds.
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--name"), title});
    if (!xdotool.waitForFinished(10000))
        return {};
    return QString::fromLatin1(xdotool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Waits for the end of a render pass. The render thread reports every pass's end as
// renderingFinished(false), whether the pass ran whole or broke off; the pass count tells that
// one ran.
bool waitForPass(QSignalSpy &finished, vProjectHandler &handler, int passesBefore)
{
    // Waits in slices of at most one second, about two minutes in all. A signal ends its slice
    // early and both conditions are read again, so the end of a pass that did not raise the count
    // does not end the wait. passesBefore has to be taken before the action that starts the
    // rendering.
    for (int i = 0;
         i < 120 && (finished.isEmpty() || handler.renderThread().passesDone() <= passesBefore);
         ++i)
        finished.wait(1000);
    // The pass's own workspace update follows its end.
    QTest::qWait(50);
    // Tested again because the loop also ends when its slices run out.
    return !finished.isEmpty() && handler.renderThread().passesDone() > passesBefore;
}

// Values come in child order, so the lists of two groups can be compared index by index.
QList<double> propertyOfChildren(const vxGraphics &group, quint32 id)
{
    QList<double> values;
    for (const vxGraphics &child : groupOf(group)->childList())
        values << child->doubleProperty(id, -1);
    return values;
}

} // namespace

TEST(NewProjectWizard, MakesAProjectFromADroppedPictureAndAPreset)
{
    WizardHandler f;
    ASSERT_TRUE(f.exposed);
    // Declared outside the driver: the preset is still needed for comparison after the wizard has
    // closed.
    vxGraphics preset;
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(writeBytes(picture, encoded(halfDarkImage(2480, 3508, 300), "PNG")));

    QSignalSpy overlayShown(vEnvironment::instance(), &vEnvironment::showOvershadow);
    QSignalSpy overlayHidden(vEnvironment::instance(), &vEnvironment::hideOvershadow);
    QSignalSpy rendered(f.handler.get(), &vProjectHandler::renderingFinished);
    const int passesBefore = f.handler->renderThread().passesDone();
    f.runWizard(true, [&](ProjectWizard *wizard) {
        const QStringList found = windowsTitled(QStringLiteral("New project"));
        if (!found.contains(QString::number(wizard->winId())))
            f.failures << "xdotool does not find the wizard: " + found.join(',');
        // Counted while the wizard is open, which shows that the overlay came before it and not
        // merely at some time during the run.
        if (overlayShown.count() != 1)
            f.failures << "the overlay was not shown first";
        if (!dropFiles(wizard, {picture}))
            return false;
        auto *width = wizard->findChild<QDoubleSpinBox *>(QStringLiteral("widthEdit"));
        auto *height = wizard->findChild<QDoubleSpinBox *>(QStringLiteral("heightEdit"));
        auto *dpi = wizard->findChild<QSpinBox *>(QStringLiteral("resolutionDPI"));
        // Whole millimetres, as File > Open gives the picture's page (209.97 x 297.01 mm).
        if (width->value() != 209.0 || height->value() != 297.0 || dpi->value() != 300) {
            f.failures << QStringLiteral("form %1 x %2 mm at %3 dpi")
                              .arg(width->value())
                              .arg(height->value())
                              .arg(dpi->value());
            return false;
        }
        if (!slideWithButton(wizard, "nextButton"))
            return false;
        preset = clickFirstLinesPreset(wizard, f.failures);
        if (!preset)
            return false;
        // The thickness field is a factor on the preset's own values: with 1.5, a template of
        // thickness 2 is expected to arrive in the form as 3.
        typeInto(wizard->findChild<QDoubleSpinBox *>(QStringLiteral("thicknessEdit")),
                 QStringLiteral("1.5"));
        clickOk(wizard);
        return true;
    });
    ASSERT_TRUE(f.failures.isEmpty()) << qPrintable(f.failures.join('\n'));

    const vxGraphics document = f.canvas->document();
    ASSERT_TRUE(document);
    // The page is the picture's own size, so the picture lies on it pixel for pixel: the page's
    // picture keeps all 2480 columns and its dark half ends where the picture's does.
    const QSizeF pageMm = QSizeF(2480, 3508) * (25.4 / 300);
    // The document takes the unrounded size, 2480 * 25.4 / 300 = 209.973 mm by 297.011 mm, and not
    // the 209 x 297 shown in the form.
    EXPECT_NEAR(DocumentData::size(document).width(), pageMm.width(), 1e-9);
    EXPECT_NEAR(DocumentData::size(document).height(), pageMm.height(), 1e-9);
    EXPECT_EQ(DocumentData::dpi(document), 300);
    const QImage pagePicture = PictData::image(DocumentData::docPict(document));
    ASSERT_EQ(pagePicture.size(), QSize(2480, 3508));
    // Columns 1239 and 1240 lie on either side of the middle of 2480, so a shift or rescale by a
    // single pixel would show. The rows are the first, the middle and the last.
    for (int y : {0, 1754, 3507}) {
        EXPECT_EQ(pagePicture.pixelColor(1239, y), QColor(40, 40, 40)) << y;
        EXPECT_EQ(pagePicture.pixelColor(1240, y), QColor(230, 230, 230)) << y;
        EXPECT_EQ(pagePicture.pixelColor(2479, y), QColor(230, 230, 230)) << y;
    }
    EXPECT_FALSE(DocumentData::singleWorkspace(document));
    const GraphicsGroupData *images = groupOf(DocumentData::images(document));
    ASSERT_EQ(images->childList().size(), 1);
    EXPECT_EQ(images->childAt(0)->caption, QStringLiteral("__is_empty"));

    const vxGraphics model = DocumentData::model(document);
    ASSERT_EQ(groupOf(model)->childList().size(), 1);
    const vxGraphics form = groupOf(model)->childAt(0);
    ASSERT_TRUE(FreeMeshData::fromHandle(form));
    EXPECT_TRUE(StrokesGroupData::fromHandle(form)->mask_enabled);
    const vxGraphics presetTemplates = PresetTemplateData::fromHandle(preset)->templateGroup();
    // Equal counts are asserted first because the loops below index both groups by the same i.
    ASSERT_EQ(groupOf(form)->childList().size(), groupOf(presetTemplates)->childList().size());
    QList<double> expected;
    for (double thickness : propertyOfChildren(presetTemplates, PropertyIds::Thickness))
        expected << thickness * 1.5;
    const QList<double> thicknesses = propertyOfChildren(form, PropertyIds::Thickness);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(thicknesses.at(i), expected.at(i), 1e-9) << "template " << i;
    // A handle shared by both groups would let an edit of the form's strokes change the preset as
    // well.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_NE(groupOf(form)->childAt(i), groupOf(presetTemplates)->childAt(i)) << "copies";
    ASSERT_EQ(f.canvas->undoStack()->count(), 1);
    EXPECT_EQ(f.canvas->undoStack()->text(0), QStringLiteral("created with wizard"));
    EXPECT_EQ(overlayHidden.count(), 1);

    // The strokes are judged on the canvas below, so the pass started by the new project must have
    // ended first.
    ASSERT_TRUE(waitForPass(rendered, *f.handler, passesBefore));

    // The strokes alone: denser over the dark half of the picture.
    setSourceImageVisible(false);
    f.canvas->zoomToFit();
    // A page too heavy for one frame comes in parts, a frame each; until the last, the frames
    // show the drawing finished before: the strokes are judged on the whole new drawing.
    f.canvas->grabFramebuffer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.canvas->isFrameInParts(); }, 60000));
    const QImage grab = f.canvas->grabFramebuffer();
    // Saved ahead of the checks, so the picture is there to look at when one of them fails.
    grab.save(testArtifactPath(QStringLiteral("presets"), QStringLiteral("wizard-project.png")));
    const qreal ratio = grab.devicePixelRatio();
    const QRectF page = f.canvas->viewTransform().mapRect(
        QRectF(0, 0, pageMm.width() * DocumentData::PointsPerMm,
               pageMm.height() * DocumentData::PointsPerMm));
    // The view transform gives widget coordinates while the grab is in device pixels: at a ratio
    // of 2, a page starting at x = 10 starts at pixel 20 of the image.
    const QRect device(int(page.left() * ratio), int(page.top() * ratio), int(page.width() * ratio),
                       int(page.height() * ratio));
    // Clipped to the grab and drawn in by four pixels, which keeps the page's edge out of the ink
    // count.
    const QRect inner = device.intersected(grab.rect()).adjusted(4, 4, -4, -4);
    ASSERT_GT(inner.width(), 40);
    // A strip around the middle belongs to neither half, so strokes crossing the border do not
    // blur the comparison. With inner starting at 4 and 400 wide, the left half covers columns 4
    // to 199 and the right one 207 to 402.
    const QRect left(inner.left(), inner.top(), inner.width() / 2 - 4, inner.height());
    const QRect right(inner.center().x() + 4, inner.top(), inner.width() / 2 - 4, inner.height());
    const double darkInk = inkShareIn(grab, left);
    const double lightInk = inkShareIn(grab, right);
    // The ratio alone would accept a nearly blank page, such as 0.002 against 0.001; this floor
    // asks for real ink. Shares of 0.30 and 0.10 pass both checks, as 0.30 exceeds 0.15.
    EXPECT_GT(darkInk, 0.05);
    EXPECT_GT(darkInk, lightInk * 1.5) << darkInk << " against " << lightInk;
}

TEST(NewProjectWizard, CancellingKeepsTheDocumentAndHidesTheOverlay)
{
    WizardHandler f;
    ASSERT_TRUE(f.exposed);
    const vxGraphics document = DocumentData::create(QSizeF(100, 80), 150);
    // A known document is put in place first, so that the handle compared after the cancel can
    // only match if the wizard left it alone.
    f.canvas->setDocument(document);
    QSignalSpy overlayHidden(vEnvironment::instance(), &vEnvironment::hideOvershadow);
    f.runWizard(true, [&](ProjectWizard *wizard) {
        QTest::keyClick(wizard, Qt::Key_Escape);
        // Escape has already closed the wizard, so the driver reports success and runWizard does
        // not reject it again.
        return true;
    });
    ASSERT_TRUE(f.failures.isEmpty()) << qPrintable(f.failures.join('\n'));
    EXPECT_EQ(f.canvas->document(), document);
    EXPECT_EQ(overlayHidden.count(), 1);
    EXPECT_TRUE(SelectionToolData::of(f.canvas->activeTool()));
    EXPECT_EQ(f.canvas->undoStack()->count(), 0);
}

TEST(NewProjectWizard, AddsToTheOpenProject)
{
    WizardHandler f;
    ASSERT_TRUE(f.exposed);
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(writeBytes(picture, encoded(halfDarkImage(200, 100, 100), "PNG")));

    struct Case
    {
        const char *name;
        bool dropPicture;
    };
    for (const Case &c :
         {Case{"no picture: into the model", false}, Case{"a picture: a new layer", true}}) {
        // Each round gets a fresh document with an empty model, so the single child checked below
        // can only come from that round's wizard.
        const vxGraphics document = DocumentData::create(QSizeF(100, 80), 150);
        f.canvas->setDocument(document);
        QSignalSpy overlayShown(vEnvironment::instance(), &vEnvironment::showOvershadow);
        f.runWizard(false, [&](ProjectWizard *wizard) {
            if (wizard->newProject || wizard->windowTitle() == QLatin1String("New project"))
                f.failures << "not an addition";
            if (c.dropPicture && !dropFiles(wizard, {picture}))
                return false;
            if (!slideWithButton(wizard, "nextButton"))
                return false;
            if (!clickFirstLinesPreset(wizard, f.failures))
                return false;
            clickOk(wizard);
            return true;
        });
        ASSERT_TRUE(f.failures.isEmpty()) << c.name << ": " << qPrintable(f.failures.join('\n'));
        EXPECT_EQ(overlayShown.count(), 0) << c.name;
        // An addition must keep the very same document, not replace it with an equal one.
        ASSERT_EQ(f.canvas->document(), document) << c.name;
        ASSERT_EQ(f.canvas->undoStack()->count(), 1) << c.name;
        EXPECT_EQ(f.canvas->undoStack()->text(0), QStringLiteral("created with wizard"));

        const GraphicsGroupData *model = groupOf(DocumentData::model(document));
        ASSERT_EQ(model->childList().size(), 1) << c.name;
        // Without a picture the model's child is the form itself. With one it is a layer around
        // the form, and the block below steps down a level so that the last checks serve both
        // cases.
        vxGraphics form = model->childAt(0);
        if (c.dropPicture) {
            const vxGraphics layer = form;
            EXPECT_EQ(layer->caption, QStringLiteral("Layer"));
            vxGraphics source;
            LrSectionData::sourcePict(layer, source, false);
            ASSERT_TRUE(source) << c.name;
            // Measured against the document's picture, not the dropped 200 x 100 one: the layer's
            // source is expected at the page picture's size.
            EXPECT_EQ(PictData::image(source).size(),
                      PictData::image(DocumentData::docPict(document)).size());
            ASSERT_EQ(groupOf(layer)->childList().size(), 1);
            form = groupOf(layer)->childAt(0);
        }
        EXPECT_TRUE(FreeMeshData::fromHandle(form)) << c.name;
        EXPECT_EQ(f.canvas->firstSelected(), form) << c.name;

        // One undo has to take away everything the wizard added, the layer as well as the form
        // inside it.
        f.canvas->undo();
        EXPECT_TRUE(groupOf(DocumentData::model(document))->childList().isEmpty()) << c.name;
    }
}

TEST(NewProjectWizard, WithoutAPresetTheProjectHoldsThePictureAlone)
{
    WizardHandler f;
    ASSERT_TRUE(f.exposed);
    QSignalSpy rendered(f.handler.get(), &vProjectHandler::renderingFinished);
    const int passesBefore = f.handler->renderThread().passesDone();
    f.runWizard(true, [&](ProjectWizard *wizard) {
        // Drops image data instead of a file, so the wizard gets the picture without any path.
        QMimeData data;
        data.setImageData(halfDarkImage(400, 300, 96));
        if (!dropOn(wizard, data))
            return false;
        // Escape in the presets forgets the preset shown as chosen, and none is drawn so.
        QTest::keyRelease(wizard->presetsFrame(), Qt::Key_Escape);
        if (wizard->preset() || wizard->presetsFrame()->presetsWidget(0)->list()->currentItem())
            f.failures << "a preset is still chosen";
        clickOk(wizard);
        return true;
    });
    ASSERT_TRUE(f.failures.isEmpty()) << qPrintable(f.failures.join('\n'));
    const vxGraphics document = f.canvas->document();
    ASSERT_TRUE(document);
    EXPECT_EQ(DocumentData::dpi(document), 96);
    // At 96 dpi the 400 x 300 picture makes a page of 105.833 x 79.375 mm, again without rounding
    // to whole millimetres.
    EXPECT_NEAR(DocumentData::size(document).width(), 400 * 25.4 / 96, 1e-9);
    EXPECT_NEAR(DocumentData::size(document).height(), 300 * 25.4 / 96, 1e-9);
    EXPECT_EQ(PictData::image(DocumentData::docPict(document)).size(), QSize(400, 300));
    EXPECT_TRUE(groupOf(DocumentData::model(document))->childList().isEmpty());
    const GraphicsGroupData *images = groupOf(DocumentData::images(document));
    ASSERT_EQ(images->childList().size(), 1);
    EXPECT_EQ(images->childAt(0)->caption, QStringLiteral("__is_empty"));
    EXPECT_EQ(currentModel, DocumentData::model(document));
    // With a preset the wizard leaves one undo step; a project holding just the picture leaves
    // none.
    EXPECT_EQ(f.canvas->undoStack()->count(), 0);
    EXPECT_TRUE(waitForPass(rendered, *f.handler, passesBefore));
}

// The preset drawn as chosen is the one Ok applies, whichever page Ok is pressed on: the wizard
// opens with the first tile of the first package current, and a tab shown later brings its own
// current tile.
TEST(NewProjectWizard, OkOnEitherPageAppliesThePresetDrawnAsChosen)
{
    struct Case
    {
        const char *name;
        bool presetsPage;
        int tab;
    };
    for (const Case &test : {Case{"Ok on the picture's page", false, 0},
                             Case{"Ok on the presets page", true, 0},
                             Case{"another tab shown", true, 1}}) {
        SCOPED_TRACE(test.name);
        // Built anew for each case, so the undo count starts from zero and no document is left
        // from the case before.
        WizardHandler f;
        ASSERT_TRUE(f.exposed);
        QSignalSpy rendered(f.handler.get(), &vProjectHandler::renderingFinished);
        const int passesBefore = f.handler->renderThread().passesDone();
        vxGraphics drawn;
        f.runWizard(true, [&](ProjectWizard *wizard) {
            QMimeData data;
            data.setImageData(halfDarkImage(400, 300, 96));
            if (!dropOn(wizard, data))
                return false;
            if (test.presetsPage && !slideWithButton(wizard, "nextButton"))
                return false;
            PresetsFrame *frame = wizard->presetsFrame();
            // In the first case the presets page has not been slid to; its frame is still reached
            // directly, and tab 0 is set there.
            frame->tabs()->setCurrentIndex(test.tab);
            QListWidget *list = frame->presetsWidget(test.tab)->list();
            // Both are checked because a list can have a current item that is not selected, and
            // such a tile would not be drawn as chosen.
            if (!list->currentItem() || !list->currentItem()->isSelected()) {
                f.failures << "no tile is drawn as chosen";
                return false;
            }
            // Taken while the wizard is open and kept outside the driver, because its templates
            // are compared with the form's after Ok.
            drawn = frame->presetsWidget(test.tab)->presetOf(list->currentItem());
            if (wizard->preset() != drawn)
                f.failures << "the wizard holds another preset than the one drawn";
            clickOk(wizard);
            return true;
        });
        ASSERT_TRUE(f.failures.isEmpty()) << qPrintable(f.failures.join('\n'));
        const vxGraphics model = DocumentData::model(f.canvas->document());
        ASSERT_EQ(groupOf(model)->childList().size(), 1);
        const vxGraphics form = groupOf(model)->childAt(0);
        const vxGraphics templates = PresetTemplateData::fromHandle(drawn)->templateGroup();
        ASSERT_EQ(groupOf(form)->childList().size(), groupOf(templates)->childList().size());
        // The form holds copies, so the handles differ; matching kinds in the same order show that
        // this preset was the one applied.
        for (int i = 0; i < groupOf(form)->childList().size(); ++i)
            EXPECT_EQ(groupOf(form)->childAt(i)->classId(), groupOf(templates)->childAt(i)->classId());
        EXPECT_EQ(f.canvas->undoStack()->count(), 1);
        // Also lets the pass started by Ok end before the fixture is taken down and the next case
        // builds its own.
        EXPECT_TRUE(waitForPass(rendered, *f.handler, passesBefore));
    }
}

} // namespace NewProjectWizardTestFile
