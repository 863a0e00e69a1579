// Pictures dropped on the real window (a QDropEvent through the handler's filter, as the system
// delivers it), the place-image dialog, and the hidden-image project request.

#include "app/MainWindow.h"
#include "app/PlaceImageDialog.h"
#include "canvas/vGLWidget.h"
#include "meshes/HiddenLayerData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/LrWorkingData.h"
#include "model/PictData.h"
#include "model/VeilmarkProjectData.h"
#include "model/vEnvironment.h"
#include "project/NewProjectWizard.h"
#include "project/vProjectHandler.h"
#include "tests/app/ModalAnswer.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontInfo>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QUrl>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// QImage stores whole dots per metre, so the value is rounded: 300 dpi is 11811.02 and becomes
// 11811, 72 dpi is 2834.6 and becomes 2835.
int dotsPerMetre(double dpi)
{
    return int(std::lround(dpi / 0.0254));
}

// A picture whose left half is one colour and right half another, at the resolution given.
QImage halves(QSize size, QColor left, QColor right, double dpi)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(left);
    // The right part takes what the integer division leaves, so an odd width gives it the extra
    // column. The painter is a temporary and ends with the statement, before the image is changed
    // again or returned.
    QPainter(&image).fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2,
                                    size.height()),
                              right);
    image.setDotsPerMeterX(dotsPerMetre(dpi));
    image.setDotsPerMeterY(dotsPerMetre(dpi));
    return image;
}

// The resolution ImageMagick reads from the file's pHYs chunk, "x y units".
QString identifiedResolution(const QString &path)
{
    // An empty result means that the tool is not installed, and the caller then leaves out its
    // check of the resolution.
    if (QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty())
        return QString();
    QProcess identify;
    identify.start(QStringLiteral("identify"), {"-format", "%x %y %U", path});
    identify.waitForFinished(20000);
    return QString::fromUtf8(identify.readAllStandardOutput()).trimmed();
}

// A click on the button's circle: a radio button stretched across the dialog takes clicks only
// on its circle and its text.
void clickRadio(QRadioButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The fake wizard: it records that it was asked for and how, and is cancelled.
struct WizardCalls
{
    int made = 0;
    bool newProject = false;
    QImage image;
};

// Takes the place of the real wizard through the maker set in SetUp. Its run() returns false,
// which the handler takes as cancelled, and the other answers are empty values. What it was asked
// goes to a record outside it, because the wizard itself is handed over in a unique_ptr and may be
// gone when the test looks.
class CancelledWizard : public vNewProjectWizard
{
public:
    CancelledWizard(WizardCalls &calls, bool newProject) : calls(calls)
    {
        ++calls.made;
        calls.newProject = newProject;
    }
    void setImage(const QImage &image) override { calls.image = image; }
    void setProjectParams(const QSizeF &, int, bool) override {}
    void setTitle(const QString &) override {}
    bool run() override { return false; }
    bool isNewProject() const override { return true; }
    bool isImageChosen() const override { return false; }
    vxGraphics preset() const override { return vxGraphics(); }
    QList<vxGraphics> presetTemplates() const override { return {}; }
    QSizeF projectSize() override { return QSizeF(); }
    int projectResolution() override { return 0; }
    vxGraphics placedPicture() override { return vxGraphics(); }
    vxGraphics strokesGroup() const override { return vxGraphics(); }

private:
    // Refers to the fixture's record, which has to outlive the wizard.
    WizardCalls &calls;
};

// Runs each test on a fresh main window with the project handler's questions answered by the
// fixture. A test installs a page if it needs one, arms an answer for the dialog, drops a file and
// then looks at the document, the undo stack and the recorded calls.
struct ImageDrops : ::testing::Test
{
    void SetUp() override
    {
        // Qt's own dialogs are widgets that a test can find and click; native ones are not.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        clearStores();
        window = std::make_unique<MainWindow>();
        handler = vProjectHandler::instance();
        vProjectAskers askers;
        // The member is read when the question comes up, not now, so a test can change its answer
        // between two drops.
        askers.askSaveChanges = [this] { return saveAnswer; };
        askers.askSavePath = [](QWidget *) { return QString(); };
        askers.warn = [this](const QString &text) { warnings << text; };
        handler->setAskers(askers);
        // The wizard is made by this function from here on, so no real wizard can open and wait
        // for input.
        setNewProjectWizardMaker([this](bool newProject) {
            return std::make_unique<CancelledWizard>(wizard, newProject);
        });
        window->resize(1000, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // The maker captures the fixture, so it is taken away before the fixture goes.
        setNewProjectWizardMaker(nullptr);
        // The canvas is null when SetUp did not get as far as making the window. The flag is
        // cleared before close() so that the window does not close on a modified document.
        if (canvas())
            canvas()->setModified(false);
        if (window && window->isVisible())
            window->close();
        window.reset();
        clearStores();
    }
    // Runs before the window is built and after it is destroyed, so that settings written by one
    // test do not reach the next.
    static void clearStores()
    {
        QSettings("tessarin_config", "project_config").clear();
        QSettings("tessarin_config", QString()).clear();
    }

    // An A4 page at 300 dpi shown in the workspace.
    void installA4()
    {
        // 210 x 297 mm at 300 dpi is 2480 x 3508 pixels, the size of the scans the tests drop on
        // it.
        document = DocumentData::create(QSizeF(210, 297), 300);
        model = DocumentData::model(document);
        canvas()->setDocument(document);
        vEnvironment::instance()->setModel(model);
        emit vEnvironment::instance()->showWorkspaceRequest();
    }

    QString writePng(const QString &name, const QImage &image)
    {
        const QString path = files.filePath(name);
        // A failed save is reported here, but the path is still returned and the test goes on.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Drags the file over the canvas and drops it there.
    void dropFile(const QString &path)
    {
        // Both events hold a pointer to this local object. That works because sendEvent returns
        // only after the event has been handled.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QWidget *target = canvas();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // A modal dialog opened by the drop runs inside this call, so answerPlace() has to be
        // called before dropFile(). Afterwards the dialog has already been answered.
        QApplication::sendEvent(target, &drop);
    }

    // Answers the place-image dialog with a choice (0 Cancel) and keeps what it showed.
    std::shared_ptr<ModalWatch> answerPlace(int choice)
    {
        // The state is read first, since the dialog need not outlive the click that closes it. The
        // checked button is also read before a radio button is clicked, so it is the dialog's own
        // default. Choice 1 clicks no radio button and relies on that default; 2 and 3 click
        // theirs, and 0 presses Cancel.
        return answerModal<PlaceImageDialog>([this, choice](PlaceImageDialog *dialog) {
            shownSize = dialog->size();
            newProjectChecked = dialog->newProject->isChecked();
            replaceEnabled = dialog->replaceCurrent->isEnabled();
            layerEnabled = dialog->createLayer->isEnabled();
            if (choice == 2)
                clickRadio(dialog->replaceCurrent);
            if (choice == 3)
                clickRadio(dialog->createLayer);
            QDialogButtonBox *buttons = dialog->buttonBox;
            QTest::mouseClick(buttons->button(choice ? QDialogButtonBox::Ok
                                                     : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
    }

    // Looked up anew at each call, so it gives null instead of a stale pointer once the window is
    // gone.
    vGLWidget *canvas() const { return window ? window->findChild<vGLWidget *>() : nullptr; }
    QUndoStack *stack() const { return canvas()->undoStack(); }
    QString topText() const
    {
        // The index counts the steps in effect, so the last one done is at index - 1. After an
        // undo this names the step before, and at index 0 there is none.
        return stack()->index() > 0 ? stack()->text(stack()->index() - 1) : QString();
    }
    QList<vxGraphics> selected() const
    {
        QList<vxGraphics> list;
        for (const vxGraphics &o : groupOf(canvas()->selectionGroup(false))->childList())
            list << o;
        return list;
    }
    static vxGraphics ownPicture(const vxGraphics &section)
    {
        // The cast is not checked: the handle passed in must hold an LrSectionData.
        return static_cast<LrSectionData *>(section.data())->ownSourcePict();
    }

    std::unique_ptr<MainWindow> window;
    vProjectHandler *handler = nullptr;
    // Discard lets a drop go past the save question; a test that wants it to stop there sets
    // Cancel.
    QMessageBox::StandardButton saveAnswer = QMessageBox::Discard;
    QStringList warnings;
    WizardCalls wizard;
    QTemporaryDir files;
    vxGraphics document;
    vxGraphics model;
    QSize shownSize;
    bool newProjectChecked = false;
    bool replaceEnabled = false;
    bool layerEnabled = false;
};

TEST_F(ImageDrops, AScanBecomesANewLayerThenReplacesItsPictureInOneUndoableStep)
{
    installA4();
    DocumentData::setSingleWorkspace(document, true);
    const QString scan =
        writePng("scan.png", halves(QSize(2480, 3508), Qt::red, Qt::blue, 300));
    // Read before the drop, to show at the end of the layer step that the file still has the same
    // bytes.
    QByteArray scanBytes;
    {
        QFile file(scan);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        scanBytes = file.readAll();
    }
    const QString identified = identifiedResolution(scan);
    if (!identified.isEmpty()) {
        const QStringList parts = identified.split(' ');
        ASSERT_EQ(parts.size(), 3) << identified.toStdString();
        // The 11811 dots per metre in the file are 118.11 per centimetre, the unit the tool
        // reports.
        EXPECT_NEAR(parts[0].toDouble(), 118.11, 1e-6);
        EXPECT_NEAR(parts[1].toDouble(), 118.11, 1e-6);
        EXPECT_EQ(parts[2], QStringLiteral("PixelsPerCentimeter"));
    }

    const int steps = stack()->index();
    auto watch = answerPlace(3);
    dropFile(scan);
    ASSERT_TRUE(watch->answered) << warnings.join('\n').toStdString();
    EXPECT_EQ(shownSize, QSize(262, 154));
    EXPECT_TRUE(newProjectChecked);
    EXPECT_TRUE(replaceEnabled && layerEnabled);
    // Creating the layer and giving it its picture together make one undo step.
    EXPECT_EQ(stack()->index(), steps + 1);
    EXPECT_EQ(topText(), QStringLiteral("create layer"));
    const vxGraphics layer = groupOf(model)->childList().last();
    // The mask is compared with itself: each of its bits must be set, while other bits of the
    // class id may be set too.
    EXPECT_EQ(layer->classId() & 0x01000182u, 0x01000182u);
    EXPECT_EQ(selected(), QList<vxGraphics>({layer}));

    // At 300 dpi the scan covers the page exactly: its two halves meet in the page's middle.
    const QImage &page = PictData::image(ownPicture(layer));
    const QImage &composite = PictData::image(DocumentData::docPict(document));
    // The layer's picture has the size of the whole page, so the pixel positions below are
    // positions on the page.
    ASSERT_EQ(page.size(), composite.size());
    const int w = page.width();
    const int h = page.height();
    EXPECT_NEAR(w, 2480, 2);
    page.scaled(w / 8, h / 8).save(testArtifactPath("image-drops", "new-layer.png"));
    // An unscaled scan (one pixel a point) would show only its red quarter.
    EXPECT_EQ(QColor(page.pixel(w / 4, h / 2)), QColor(Qt::red));
    EXPECT_EQ(QColor(page.pixel(3 * w / 4, h / 2)), QColor(Qt::blue));
    // Ten pixels from the far corner the page is still blue, so the scan reaches the end in both
    // directions.
    EXPECT_EQ(QColor(page.pixel(w - 10, h - 10)), QColor(Qt::blue));
    QFile read(scan);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), scanBytes); // the dropped file is only read

    // Kept so that undo can be shown to bring back this very picture, and redo the one that
    // replaced it.
    const vxGraphics before = ownPicture(layer);
    const QString second =
        writePng("second.png", halves(QSize(2480, 3508), Qt::green, Qt::green, 300));
    // The new layer is still selected from the first drop, and the replacement goes to it.
    auto replace = answerPlace(2);
    dropFile(second);
    ASSERT_TRUE(replace->answered);
    EXPECT_EQ(topText(), QStringLiteral("replace source"));
    const vxGraphics after = ownPicture(layer);
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    // This point was blue under the first scan, so green shows that the new picture is the one
    // laid.
    EXPECT_EQ(QColor(PictData::image(after).pixel(3 * w / 4, h / 2)), QColor(Qt::green));

    canvas()->undo();
    EXPECT_EQ(ownPicture(layer), before);
    canvas()->redo();
    EXPECT_EQ(ownPicture(layer), after);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// A file stores its resolution in whole dots per metre: 300 dpi comes back as 299.9994. Taken
// literally, the scan would be shrunk by a few millionths and every pixel of the page resampled;
// the page's own resolution is what the file meant. A resolution the page does not round to is
// still a different size.
TEST_F(ImageDrops, AScanStoredAtThePagesResolutionIsLaidPixelForPixel)
{
    installA4();
    DocumentData::setSingleWorkspace(document, true);
    QImage scan(2480, 3508, QImage::Format_RGB32);
    // Red and blue alternate from pixel to pixel, so even a slight resampling mixes neighbours and
    // the comparison of the whole page fails.
    for (int y = 0; y < scan.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(scan.scanLine(y));
        for (int x = 0; x < scan.width(); ++x)
            line[x] = (x + y) % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
    }
    struct Case
    {
        int dotsPerMetre;
        bool exact;
    };
    // 11811 dots per metre are 299.9994 dpi, which the 300 dpi page also rounds to. 11850 are
    // 300.99 dpi, a different resolution that must be scaled.
    for (const Case &c : {Case{11811, true}, Case{11850, false}}) {
        scan.setDotsPerMeterX(c.dotsPerMetre);
        scan.setDotsPerMeterY(c.dotsPerMetre);
        const QString path = writePng(QStringLiteral("scan%1.png").arg(c.dotsPerMetre), scan);
        auto replace = answerPlace(2);
        dropFile(path);
        ASSERT_TRUE(replace->answered) << c.dotsPerMetre;
        // Images of different formats do not compare equal, so the page is brought to the scan's
        // format first.
        const QImage page = PictData::image(ownPicture(model)).convertToFormat(scan.format());
        ASSERT_EQ(page.size(), scan.size());
        if (c.exact) {
            EXPECT_TRUE(page == scan) << c.dotsPerMetre;
        } else {
            // 301 dpi: the scan ends about eight pixels short of the page's right edge.
            EXPECT_EQ(QColor(page.pixel(2477, 1000)), QColor(Qt::white)) << c.dotsPerMetre;
            // At 300.99 dpi the 2480 columns shrink to 2480 * 300 / 300.99, about 2472. Column
            // 2460 is therefore still scan, while column 2477 above is past its end.
            EXPECT_NE(QColor(page.pixel(2460, 1000)), QColor(Qt::white)) << c.dotsPerMetre;
        }
        // Takes the replacement back, so that the second case starts from the same page as the
        // first.
        canvas()->undo();
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(ImageDrops, ReplaceCurrentLaysAPictureWithoutStoredResolutionAt72Dpi)
{
    installA4();
    DocumentData::setSingleWorkspace(document, true);
    // The picture before the drop, which each undo in the loop below must restore.
    const vxGraphics before = ownPicture(model);
    // No stored resolution: 72 dpi, one pixel a point.
    QImage small = halves(QSize(100, 100), Qt::red, Qt::blue, 72);
    const QString path = writePng("small.png", small);
    auto replace = answerPlace(2);
    dropFile(path);
    ASSERT_TRUE(replace->answered);
    EXPECT_EQ(topText(), QStringLiteral("replace source"));
    // 100 points are 100 / 72 inches, 417 pixels of the 300 dpi page.
    const QImage &page = PictData::image(ownPicture(model));
    // The colours meet at about column 208 and the picture ends at about 417, so columns 100, 300
    // and 450 lie in the left half, in the right half and outside. Row 200 is inside its height.
    EXPECT_EQ(QColor(page.pixel(100, 200)), QColor(Qt::red));
    EXPECT_EQ(QColor(page.pixel(300, 200)), QColor(Qt::blue));
    EXPECT_EQ(QColor(page.pixel(450, 200)), QColor(Qt::white));
    // The section now has a picture the white page does not show: the document is no single
    // workspace any more, past the validations that follow, until the step is undone.
    for (int i = 0; i < 2; ++i) {
        // The change mark comes before the validation so that the validation has a changed
        // document to look at. The second round starts from the redone step, so the flag is
        // checked after a redo as well as after the first drop.
        document->markChanged();
        canvas()->validateObjects();
        EXPECT_FALSE(DocumentData::singleWorkspace(document));
        canvas()->undo();
        EXPECT_EQ(ownPicture(model), before);
        canvas()->validateObjects();
        EXPECT_TRUE(DocumentData::singleWorkspace(document));
        canvas()->redo();
    }
}

TEST_F(ImageDrops, AWorkingLayerPassesThePictureToItsSection)
{
    installA4();
    const vxGraphics working = LrWorkingData::create();
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        model.as<GraphicsBaseData>()->appendChild(working);
        // The working layer is made the selected object, while the picture is expected in the
        // section that holds it.
        working->selected = true;
    }
    auto replace = answerPlace(2);
    dropFile(writePng("small.png", halves(QSize(64, 64), Qt::red, Qt::blue, 72)));
    ASSERT_TRUE(replace->answered);
    // Replacing is offered although the selected layer is not the section itself.
    EXPECT_TRUE(replaceEnabled);
    EXPECT_TRUE(ownPicture(model));
    EXPECT_EQ(topText(), QStringLiteral("replace source"));
}

TEST_F(ImageDrops, OnTheWelcomePageTheWizardOpensWithoutTheDialog)
{
    emit vEnvironment::instance()->showWelcomeRequest();
    // No answer is armed here, because the drop must go straight to the wizard; a place-image
    // dialog would find nobody to close it.
    dropFile(writePng("small.png", halves(QSize(64, 64), Qt::red, Qt::blue, 72)));
    EXPECT_EQ(wizard.made, 1);
    EXPECT_TRUE(wizard.newProject);
    EXPECT_EQ(wizard.image.size(), QSize(64, 64));
}

TEST_F(ImageDrops, WithoutACurrentLayerOnlyNewProjectCanBeChosen)
{
    // Takes away a document the window may have started with. The workspace is then requested,
    // since on the welcome page the drop would open the wizard without the dialog.
    if (canvas()->document())
        canvas()->setDocument(vxGraphics());
    emit vEnvironment::instance()->showWorkspaceRequest();
    auto watch = answerPlace(0);
    dropFile(writePng("small.png", halves(QSize(64, 64), Qt::red, Qt::blue, 72)));
    ASSERT_TRUE(watch->answered);
    EXPECT_TRUE(newProjectChecked);
    EXPECT_FALSE(replaceEnabled);
    EXPECT_FALSE(layerEnabled);
    EXPECT_EQ(wizard.made, 0);
}

TEST_F(ImageDrops, NewProjectAsksToSaveFirstAndCancelThereChangesNothing)
{
    installA4();
    // Marks the document as having unsaved work, so that there is something for the save question
    // to ask about.
    canvas()->setModified(true);
    const int steps = stack()->index();
    saveAnswer = QMessageBox::Cancel;
    auto watch = answerPlace(1);
    dropFile(writePng("small.png", halves(QSize(64, 64), Qt::red, Qt::blue, 72)));
    ASSERT_TRUE(watch->answered);
    // The answer Cancel comes before the wizard is made, so not even its constructor has run.
    EXPECT_EQ(wizard.made, 0);
    EXPECT_EQ(canvas()->document(), document);
    EXPECT_EQ(stack()->index(), steps);

    // With Discard the same drop reaches the wizard. That one counts its making and then reports
    // itself cancelled.
    saveAnswer = QMessageBox::Discard;
    auto again = answerPlace(1);
    dropFile(writePng("small2.png", halves(QSize(64, 64), Qt::red, Qt::blue, 72)));
    ASSERT_TRUE(again->answered);
    EXPECT_EQ(wizard.made, 1);
    EXPECT_TRUE(wizard.newProject);
}

TEST_F(ImageDrops, AnUnreadableFileGivesAMessageAndChangesNothing)
{
    installA4();
    const vxGraphics before = ownPicture(model);
    const int steps = stack()->index();
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    QByteArray truncated;
    {
        QBuffer buffer(&truncated);
        buffer.open(QIODevice::WriteOnly);
        halves(QSize(300, 300), Qt::red, Qt::blue, 72).save(&buffer, "PNG");
        // Half of the bytes still begin as a PNG but break off within the file, so this case fails
        // later in reading than the garbage does.
        truncated.truncate(truncated.size() / 2);
    }
    const Case cases[] = {{"garbage.png", QByteArray("not a picture at all")},
                          {"truncated.png", truncated},
                          {"empty.png", QByteArray()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        const QString path = files.filePath(QLatin1String(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // Closed before the drop, so that the bytes are in the file when the handler reads it.
        file.close();
        // No dialog answer is armed: the file has to be refused before the place-image dialog
        // would open.
        dropFile(path);
        // An assertion and not an expectation, because first() below needs a list that is not
        // empty.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.first().contains(QLatin1String(c.name))) << warnings.first().toStdString();
        EXPECT_EQ(stack()->index(), steps);
        EXPECT_EQ(ownPicture(model), before);
        // The size on disk is still what was written.
        EXPECT_EQ(QFile(path).size(), c.bytes.size());
    }
    EXPECT_EQ(wizard.made, 0);
}

// The result says how the dialog was closed, 1 for OK and 0 for Cancel, and the choice says which
// radio button is checked. The two are independent: in the last case Cancel gives result 0 while
// the choice stays 3.
TEST(PlaceImageDialog, ChoicesAndResults)
{
    struct Case
    {
        const char *clicked; // radio button clicked first, or none
        bool ok;
        int result;
        int choice;
    };
    const Case cases[] = {{nullptr, true, 1, 1},
                          {"createLayer", true, 1, 3},
                          {"replaceCurrent", true, 1, 2},
                          {"createLayer", false, 0, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clicked ? c.clicked : "none");
        PlaceImageDialog dialog(true, true, true);
        // Armed before exec(), which does not return until the dialog is closed.
        auto watch = answerModal<PlaceImageDialog>([&](PlaceImageDialog *shown) {
            if (c.clicked) {
                // The radio button is found by its object name, so the names in the table must
                // match those of the form.
                clickRadio(shown->findChild<QRadioButton *>(QLatin1String(c.clicked)));
            }
            QTest::mouseClick(shown->buttonBox->button(c.ok ? QDialogButtonBox::Ok
                                                            : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
        });
        EXPECT_EQ(dialog.exec(), c.result);
        ASSERT_TRUE(watch->answered);
        EXPECT_EQ(dialog.choice(), c.choice);
    }
    PlaceImageDialog onlyNew(true, false, false);
    EXPECT_FALSE(onlyNew.replaceCurrent->isEnabled());
    EXPECT_FALSE(onlyNew.createLayer->isEnabled());
    // A disabled button ignores the click, so the choice stays with the new project.
    clickRadio(onlyNew.createLayer);
    EXPECT_EQ(onlyNew.choice(), 1);
}

// Shown, the form keeps its designed size and every control its natural height, nothing cut off
// or overlapping.
TEST(PlaceImageDialog, ShownAtItsFormSizeWithNothingSqueezed)
{
    PlaceImageDialog dialog(true, true, true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.size(), QSize(262, 154));
    EXPECT_EQ(QFontInfo(dialog.font()).family(), QStringLiteral("Liberation Sans"));
    // Listed from top to bottom as they stand in the form, because the loop compares each control
    // with the one before it. This is not the order of the choice numbers, where createLayer is 3
    // and replaceCurrent 2.
    QWidget *controls[] = {dialog.newProject, dialog.createLayer, dialog.replaceCurrent,
                           dialog.buttonBox};
    int previousBottom = 0;
    for (QWidget *control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        const QRect at = control->geometry();
        // A control smaller than its size hint would have its text or frame cut off.
        EXPECT_GE(at.height(), control->sizeHint().height());
        EXPECT_GE(at.width(), control->sizeHint().width());
        EXPECT_TRUE(dialog.rect().contains(at));
        // QRect::bottom() is the last row inside the rectangle, so a top greater than it means
        // that the two share no row.
        EXPECT_GT(at.top(), previousBottom);
        previousBottom = at.bottom();
    }
    // The radio column is spaced as the form says: 14 pixels between the buttons.
    EXPECT_EQ(dialog.createLayer->geometry().top() - dialog.newProject->geometry().bottom() - 1,
              14);
    EXPECT_EQ(dialog.newProject->geometry().topLeft(), QPoint(12, 12));
    const QImage shot = dialog.grab().toImage();
    shot.save(testArtifactPath("image-drops", "place-image-dialog.png"));
    // On a scaled display the grabbed image has more pixels than the dialog has units, so the
    // expected size is scaled too.
    EXPECT_EQ(shot.size(), QSize(262, 154) * shot.devicePixelRatio());
}

// The hidden-image request ----------------------------------------------------------------------

VeilmarkProjectData veilmarkRecord(double hiddenDpi)
{
    // A record that is accepted as it stands. Only the resolution of the hidden picture varies;
    // the tests for refusal spoil one thing in it at a time.
    VeilmarkProjectData record;
    record.width = 100;
    record.height = 80;
    record.dpi = 150;
    // The picture is twice as wide as high and the 100 x 80 page is not, so laying it on the page
    // takes different scales across and down.
    record.sourceImage = halves(QSize(240, 120), Qt::darkGray, Qt::lightGray, 72);
    QImage hidden(200, 160, QImage::Format_RGB32);
    hidden.fill(Qt::gray);
    hidden.setDotsPerMeterX(dotsPerMetre(hiddenDpi));
    hidden.setDotsPerMeterY(dotsPerMetre(hiddenDpi));
    record.hiddenImage = hidden;
    return record;
}

TEST(HiddenImageFactor, WholeStepsOf72DotsPerInchAndAtLeastOne)
{
    // The factor is the number of whole 72s, so 143 gives 1, 150 gives 2, and 50 is raised to 1.
    // The case of 144 is the narrow one: it is stored as 5669 dots per metre, which reads back as
    // 143.99 dpi, and it must still give 2.
    const std::pair<double, int> cases[] = {{72, 1},  {143, 1}, {150, 2}, {300, 4},
                                            {96, 1},  {50, 1},  {71, 1},  {144, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        EXPECT_EQ(vProjectHandler::hiddenPictureFactor(veilmarkRecord(c.first).hiddenImage),
                  c.second);
    }
}

TEST_F(ImageDrops, TheHiddenImageRequestMakesAProjectOfItsOwn)
{
    installA4();
    canvas()->setModified(true);
    // Gives the old project a file, so that the empty path at the end shows that the new project
    // did not take it over.
    model->setDynamicProperty("project_file_name", files.filePath("old.kvrx"));
    vEnvironment::instance()->setModel(model);
    VeilmarkProjectData record = veilmarkRecord(150);

    // Cancel at the save question: nothing is replaced.
    saveAnswer = QMessageBox::Cancel;
    // The document counts as modified, so the request asks first, and Cancel must leave the canvas
    // with the old one.
    emit vEnvironment::instance()->newVeilmarkProjectRequest(&record);
    EXPECT_EQ(canvas()->document(), document);

    saveAnswer = QMessageBox::Discard;
    vEnvironment *env = vEnvironment::instance();
    // The spies are set only now, after the cancelled request, so the counts below belong to the
    // accepted one alone.
    QSignalSpy workspace(env, &vEnvironment::updateWorkspace);
    QSignalSpy ui(env, &vEnvironment::updateUIRequest);
    QSignalSpy render(env, &vEnvironment::startRender);
    QSignalSpy finished(env, &vEnvironment::renderingFinished);
    emit env->newVeilmarkProjectRequest(&record);
    const vxGraphics made = canvas()->document();
    ASSERT_TRUE(made);
    // Asserted, since the rest of the test would otherwise examine the old document.
    ASSERT_NE(made, document);
    EXPECT_EQ(DocumentData::size(made), QSizeF(100, 80));
    EXPECT_EQ(DocumentData::dpi(made), 150.0);
    EXPECT_EQ(workspace.count(), 1);
    EXPECT_EQ(ui.count(), 1);
    EXPECT_EQ(render.count(), 1);

    // The visible picture lies on the page's corners.
    const vxGraphics images = DocumentData::images(made);
    ASSERT_EQ(groupOf(images)->childList().size(), 1);
    auto *visible = groupOf(images)->childList().first().as<GraphicsBaseData>();
    // The bounds are in the picture's own coordinates and its transform takes them to the page.
    // Comparing all four corners would also show a flip or a rotation, which a comparison of the
    // bounding boxes could miss.
    const QRectF from = visible->boundingRect();
    const QRectF page = made.as<GraphicsBaseData>()->boundingRect();
    const QPointF corners[][2] = {{from.topLeft(), page.topLeft()},
                                  {from.topRight(), page.topRight()},
                                  {from.bottomLeft(), page.bottomLeft()},
                                  {from.bottomRight(), page.bottomRight()}};
    for (const auto &corner : corners) {
        const QPointF mapped = visible->transform().map(corner[0]);
        EXPECT_NEAR(mapped.x(), corner[1].x(), 1e-6);
        EXPECT_NEAR(mapped.y(), corner[1].y(), 1e-6);
    }

    // The hidden layer last in the model, linked to it, its picture at 150 / 72 -> 2.
    const vxGraphics newModel = DocumentData::model(made);
    const vxGraphics layer = groupOf(newModel)->childList().last();
    const HiddenLayerData *hidden = HiddenLayerData::of(layer);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->parent(), newModel);
    // The resolution is the whole step 2 and not the quotient 2.083.
    EXPECT_EQ(PictData::hResolution(hidden->hiddenPicture()), 2.0);

    // Its own project: current, no file yet, and modified.
    EXPECT_TRUE(vProjectHandler::currentProjectFilePath().isEmpty());
    EXPECT_TRUE(canvas()->isModified());
    // The rendering may have finished before this line. The count is looked at first, because
    // wait() answers only to a new signal and would otherwise run out its minute.
    EXPECT_TRUE(finished.count() > 0 || finished.wait(60000));
}

TEST_F(ImageDrops, BadHiddenImageRecordsAreRefusedBeforeAnythingIsReplaced)
{
    installA4();
    struct Case
    {
        // The function changes a good record, so that each case is refused for the one thing it
        // spoils.
        const char *name;
        std::function<void(VeilmarkProjectData &)> spoil;
    };
    // Each row breaks a different condition. NaN needs its own, since a comparison such as width
    // <= 0 is false for it. The huge page has positive values throughout, but 5000 mm at 1200 dpi
    // is about 236000 pixels a side.
    const Case cases[] = {
        {"fresh record", [](VeilmarkProjectData &r) { r.width = r.height = -1; }},
        {"zero height", [](VeilmarkProjectData &r) { r.height = 0; }},
        {"nan width", [](VeilmarkProjectData &r) { r.width = std::nan(""); }},
        {"zero dpi", [](VeilmarkProjectData &r) { r.dpi = 0; }},
        {"huge page", [](VeilmarkProjectData &r) { r.width = r.height = 5000; r.dpi = 1200; }},
        {"no visible picture", [](VeilmarkProjectData &r) { r.sourceImage = QImage(); }},
        {"no hidden picture", [](VeilmarkProjectData &r) { r.hiddenImage = QImage(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        // Made anew for each case, so that the damage done by one does not carry over to the next.
        VeilmarkProjectData record = veilmarkRecord(150);
        c.spoil(record);
        emit vEnvironment::instance()->newVeilmarkProjectRequest(&record);
        // One message for each refusal, and the document on the canvas is still the same one.
        EXPECT_EQ(warnings.size(), 1);
        EXPECT_EQ(canvas()->document(), document);
    }
    warnings.clear();
    // A null record is refused with a message like the others.
    emit vEnvironment::instance()->newVeilmarkProjectRequest(nullptr);
    EXPECT_EQ(warnings.size(), 1);
}

} // namespace
