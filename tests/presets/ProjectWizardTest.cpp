/*
 * Drives the project wizard the way a user does, with drops, clicks, key presses and dialog
 * answers, and checks the state it ends in. Every test but the one on the real file dialog builds
 * a ShownWizard, where "w." reaches the test helper and "w->" the wizard itself. The helper's
 * "asked" member supplies the answer of the file dialog and records the warnings and folders the
 * wizard came up with. ShownWizard(true) starts a new project; ShownWizard(false) adds to the
 * document held by a MadeDocumentLink, which has to exist first. The strokes' cancel flag and the
 * settings store outlive a single wizard, so tests that touch them put them in a known state
 * first.
 */
#include "PresetFixtures.h"
#include "WizardTestSupport.h"

#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "presets/PresetsFrame.h"
#include "presets/PresetsWidget.h"
#include "presets/WizardImagePreviewForm.h"
#include "strokes/StrokesGroupData.h"
#include "tests/support/HostilePictures.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace ProjectWizardTestFile {

namespace {

// The canvas stand-in for a document the test made. A document's tree holds itself by its parent
// links, so the document is taken apart when the test is done with it.
struct MadeDocumentLink : DocumentLink
{
    explicit MadeDocumentLink(const vxGraphics &document) : DocumentLink(document) {}
    // The handle may be null, as in the "no document" case further down, and then there is nothing
    // to take apart.
    ~MadeDocumentLink() override
    {
        if (const vxGraphics made = document())
            made->dispose();
    }
};

// Picture files in a folder of the test's own.
struct PictureFolder
{
    // With storeResolution false the pHYs chunk, where PNG keeps its pixel density, is cut from
    // the encoded bytes. It has to be done on the bytes because a QImage carries a density of its
    // own, which ends up in the encoded file.
    QString png(const QString &name, const QImage &image, bool storeResolution = true)
    {
        QByteArray bytes = encoded(image, "PNG");
        if (!storeResolution)
            bytes = pngWithoutChunk(bytes, "pHYs");
        return write(name, bytes);
    }
    // Returns the full path, or an empty string when the write fails, so a failed write shows up
    // as a refused drop in the test that uses the path.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        return writeBytes(path, bytes) ? path : QString();
    }

    // Removed with everything in it when the PictureFolder goes, so the paths handed out are good
    // only as long as the folder object lives.
    QTemporaryDir folder;
};

// Looks the group up afresh on each call. Choosing a preset puts another group in the wizard, so a
// pointer kept across _preset_selected would still mean the former one.
StrokesGroupData *meshOf(ShownWizard &w)
{
    return StrokesGroupData::fromHandle(w->strokesGroup());
}

// Clicks a page dot and waits up to three seconds for the slide to end. The ASSERT leaves only
// this helper, not the calling test, so a caller has to check the page itself before going on.
void slideTo(ShownWizard &w, const char *dotName)
{
    // The spy is connected before the click, so a slide that ends quickly is still counted.
    QSignalSpy finished(w.wizard.get(), &ProjectWizard::animationFinished);
    QTest::mouseClick(w.dot(dotName), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(3000));
}

} // namespace

TEST(ProjectWizard, TakesAPictureAtItsOwnResolutionUnlessItIsAScreenPictureOfPrintSize)
{
    PictureFolder files;
    struct Case
    {
        const char *name;
        QString path;
        double widthMm;
        double heightMm;
        int dpi;
    };
    // The form shows the picture's size in whole millimetres, as a picture opened as a project
    // gets (the page itself stays the picture's exact size, see below).
    const Case cases[] = {
        // Without a stored resolution the picture is 72 dpi: 706 mm wide, so it is taken at 300.
        {"2000 x 1000, none stored", files.png("wide.png", halfDarkImage(2000, 1000, 72), false),
         169, 84, 300},
        {"500 x 500 at 72", files.png("square.png", halfDarkImage(500, 500, 72)), 176, 176, 72},
        {"3000 x 1500 at 96", files.png("large96.png", halfDarkImage(3000, 1500, 96)), 793, 396,
         96},
    };
    for (const Case &c : cases) {
        // A wizard for each case, so that no size or resolution is left over from the picture
        // before.
        ShownWizard w(true);
        ASSERT_TRUE(dropFiles(w.wizard.get(), {c.path})) << c.name;
        EXPECT_TRUE(w->imageChosen) << c.name;
        EXPECT_EQ(w.field("widthEdit")->value(), c.widthMm) << c.name;
        EXPECT_EQ(w.field("heightEdit")->value(), c.heightMm) << c.name;
        EXPECT_EQ(w.resolution(), c.dpi) << c.name;
        // PictData holds its resolution as pixels per point, not as dpi: 300 dpi is 300 / 72,
        // about 4.17.
        EXPECT_DOUBLE_EQ(PictData::hResolution(w->picture()), c.dpi / 72.0) << c.name;
        EXPECT_EQ(w->sourcePath(), c.path) << c.name;
        EXPECT_FALSE(w.shown("dropLabel")) << c.name;
        EXPECT_FALSE(w.shown("dropImage")) << c.name;
        EXPECT_EQ(w.child<WizardImagePreviewForm>("imagePreview")->image().size(),
                  PictData::image(w->picture()).size())
            << c.name;
    }
}

// Covers both ways a page gets its size: from the picture itself, where the fields show less than
// the exact value, and from setProjectParams, where the picture is scaled to the given page.
TEST(ProjectWizard, PlacedPictureFillsThePageInPoints)
{
    ShownWizard w(true);
    ASSERT_TRUE(w->applyImage(halfDarkImage(2480, 3508, 300)));
    EXPECT_EQ(w.field("widthEdit")->value(), 209.0);
    EXPECT_EQ(w.field("heightEdit")->value(), 297.0);
    // Untouched, the fields stand for the picture's exact size (209.97 x 297.01 mm), and it
    // fills the page unscaled.
    EXPECT_EQ(w->pagePixels(), QSize(2480, 3508));
    // 2480 pixels at 300 dpi are 209.973 mm while the field shows 209. Reading the size back from
    // the field would lose almost a millimetre, which the tolerance of 1e-9 does not let through.
    const QSizeF exact = QSizeF(2480, 3508) * (25.4 / 300);
    EXPECT_NEAR(w->projectSize().width(), exact.width(), 1e-9);
    EXPECT_NEAR(w->projectSize().height(), exact.height(), 1e-9);
    {
        const vxGraphics unscaled = w->placedPicture();
        ASSERT_TRUE(unscaled);
        const auto *base = unscaled.as<GraphicsBaseData>();
        // Only the scale factors are compared when the transform is not the identity, so rounding
        // in the last digits or a shift does not fail the check.
        EXPECT_TRUE(base->transform().isIdentity() ||
                    (qAbs(base->transform().m11() - 1) < 1e-9 &&
                     qAbs(base->transform().m22() - 1) < 1e-9))
            << base->transform().m11() << " " << base->transform().m22();
    }
    // The page is now a little wider than the picture's 209.973 mm, so the placed picture needs a
    // scale slightly off 1 to fill it.
    w->setProjectParams(QSizeF(210, 297), 300, true);

    const vxGraphics placed = w->placedPicture();
    ASSERT_TRUE(placed);
    const auto *base = placed.as<GraphicsBaseData>();
    const QRectF mapped = base->transform().mapRect(base->boundingRect());
    EXPECT_NEAR(mapped.left(), 0.0, 1e-6);
    EXPECT_NEAR(mapped.top(), 0.0, 1e-6);
    // The expected points come from 2.83465 points to the millimetre: 210 x 2.83465 = 595.2765 and
    // 297 x 2.83465 = 841.89105. The exact factor 72 / 25.4 gives 595.2756 for the width, which is
    // outside the tolerance, so a change of the factor in the code shows here.
    EXPECT_NEAR(mapped.width(), 595.2765, 1e-6);
    EXPECT_NEAR(mapped.height(), 841.89105, 1e-6);
    EXPECT_DOUBLE_EQ(PictData::hResolution(placed), 300 / 72.0);
    EXPECT_EQ(w->projectSize(), QSizeF(210, 297));
    EXPECT_EQ(w->projectResolution(), 300);
}

// On the second page a drop is still accepted, but it leaves through a signal of the shared
// environment and must not replace the picture chosen on the first page. The two pictures differ
// in size, 600 x 400 against 300 x 300, so a mix-up cannot go unnoticed.
TEST(ProjectWizard, APictureDroppedOnThePresetsPageGoesToTheHub)
{
    ShownWizard w(true);
    ASSERT_TRUE(w.exposed);
    ASSERT_TRUE(w->applyImage(halfDarkImage(600, 400, 150)));
    const vxGraphics picture = w->picture();
    slideTo(w, "navbtnPresets");
    // slideTo cannot stop this test by itself, so the page is checked before the drop that depends
    // on it.
    ASSERT_EQ(w.page(), 1);

    QSignalSpy handedOn(vEnvironment::instance(), &vEnvironment::imageDroppedToWizard);
    const QImage other = halfDarkImage(300, 300, 96);
    QMimeData data;
    data.setImageData(other);
    EXPECT_TRUE(dropOn(w.wizard.get(), data));
    ASSERT_EQ(handedOn.count(), 1);
    EXPECT_EQ(handedOn.first().at(0).toInt(), 1);
    EXPECT_EQ(qvariant_cast<QImage>(handedOn.first().at(1)).size(), QSize(300, 300));
    EXPECT_EQ(w->picture(), picture) << "the wizard's own picture stays";
    EXPECT_EQ(w->sourceImage().size(), QSize(600, 400));
    EXPECT_TRUE(w->imageChosen);
}

// The cases of the table have to leave a fresh wizard without a picture and without its Next
// button. The cut JPEG comes last and on its own, because it is refused with a warning as well.
TEST(ProjectWizard, RefusesDropsItCannotTake)
{
    PictureFolder files;
    const QString picture = files.png("one.png", halfDarkImage(64, 64, 300));
    const QString second = files.png("two.png", halfDarkImage(64, 64, 300));
    const QString text = files.write("notes.txt", "not a picture");
    const QString cut =
        files.write("cut.jpg", encoded(halfDarkImage(200, 200, 300), "JPEG").left(900));

    QMimeData twoFiles;
    twoFiles.setUrls({QUrl::fromLocalFile(picture), QUrl::fromLocalFile(second)});
    QMimeData remote;
    // The suffix is one the wizard would take; the address not being a local file is what must
    // rule it out.
    remote.setUrls({QUrl(QStringLiteral("https://example.com/picture.png"))});
    QMimeData otherSuffix;
    otherSuffix.setUrls({QUrl::fromLocalFile(text)});
    QMimeData emptyImage;
    // The data does say that it has an image, but the image in it is null, so asking hasImage()
    // alone is not enough to accept the drop.
    emptyImage.setImageData(QImage());
    QMimeData damagedBytes;
    damagedBytes.setData(QStringLiteral("image/png"), "\x89PNG\r\n\x1a\n broken");
    // This is the format QMimeData::hasImage() looks for. The drop therefore claims an image while
    // neither of its two entries can be decoded.
    damagedBytes.setData(QStringLiteral("application/x-qt-image"), QByteArray());
    QMimeData plainText;
    plainText.setText(QStringLiteral("hello"));
    // Another program's drop: its bytes, and the platform's image decoded from them.
    QMimeData hugeGifScreen;
    hugeGifScreen.setData(QStringLiteral("image/gif"),
                          pictureIntakeSeed("gif_screen_16000x16000_46_bytes.gif"));
    // The decoded image is a harmless looking 6 x 3, so the refusal has to come from the size
    // given in the GIF bytes.
    hugeGifScreen.setImageData(halfDarkImage(6, 3, 72));
    QMimeData unmeasuredBytes;
    // The length is passed because the literal holds a zero byte, at which a QByteArray made from
    // the bare pointer would end.
    unmeasuredBytes.setData(QStringLiteral("image/tiff"), QByteArray("II*\0", 4));
    unmeasuredBytes.setImageData(halfDarkImage(6, 3, 72));

    struct Case
    {
        const char *name;
        const QMimeData *data;
    };
    const Case cases[] = {
        {"two files", &twoFiles},
        {"remote URL", &remote},
        {"other suffix", &otherSuffix},
        {"empty image", &emptyImage},
        {"damaged image bytes", &damagedBytes},
        {"plain text", &plainText},
        {"GIF bytes whose screen is 16000 x 16000", &hugeGifScreen},
        {"bytes of a type that is not measured", &unmeasuredBytes},
    };
    for (const Case &c : cases) {
        ShownWizard w(true);
        EXPECT_FALSE(dropOn(w.wizard.get(), *c.data)) << c.name;
        EXPECT_FALSE(w->imageChosen) << c.name;
        EXPECT_FALSE(w->picture()) << c.name;
        EXPECT_FALSE(w.shown("nextButton")) << c.name;
    }

    // A damaged file that does get as far as reading is refused with a word to the user.
    ShownWizard w(true);
    EXPECT_FALSE(dropFiles(w.wizard.get(), {cut}));
    EXPECT_EQ(w.asked.warnings.size(), 1);
    EXPECT_FALSE(w->picture());
}

// Loads a good picture first, so that there is a state to lose, and then answers the dialog with a
// file that cannot be loaded. Picture, path, source image and fields must all be those of the good
// file afterwards, so nothing may be stored before the new file has been read.
TEST(ProjectWizard, APictureThatFailsToLoadLeavesTheWizardAsItWasAndSaysSo)
{
    PictureFolder files;
    const QString good = files.png("good.png", halfDarkImage(600, 300, 150));
    // The file really holds 8 x 8 pixels; only the size it states is 16000 x 16000.
    const QString bad = files.write(
        "bad.png", pngClaimingSize(encoded(halfDarkImage(8, 8, 72), "PNG"), 16000, 16000));
    ShownWizard w(true);
    w.asked.answer = QStringList{good};
    w->_image_select();
    ASSERT_TRUE(w->picture());
    const vxGraphics picture = w->picture();
    const double width = w.field("widthEdit")->value();

    w.asked.answer = QStringList{bad};
    w->_image_select();
    ASSERT_EQ(w.asked.warnings.size(), 1);
    // The warning has to name the refused file by its path.
    EXPECT_TRUE(w.asked.warnings.first().contains(bad));
    EXPECT_EQ(w->picture(), picture);
    EXPECT_EQ(w->sourcePath(), good);
    EXPECT_EQ(w->sourceImage().size(), QSize(600, 300));
    EXPECT_EQ(w.field("widthEdit")->value(), width);
    EXPECT_TRUE(w.shown("nextButton"));
}

// Follows one wizard from empty, through the picture, to the second page and back, and checks at
// each stop which buttons show and which dot is checked.
TEST(ProjectWizard, ButtonsFollowThePageThePictureAndTheMode)
{
    ShownWizard w(true);
    ASSERT_TRUE(w.exposed);
    for (const char *name : {"backButton", "nextButton", "finishButton", "navigatorWidget"})
        EXPECT_FALSE(w.shown(name)) << name << " without a picture";
    EXPECT_TRUE(w.shown("dropLabel"));

    ASSERT_TRUE(w->applyImage(halfDarkImage(300, 200, 150)));
    EXPECT_FALSE(w.shown("backButton"));
    for (const char *name : {"nextButton", "finishButton", "navigatorWidget"})
        EXPECT_TRUE(w.shown(name)) << name << " with a picture";
    EXPECT_TRUE(w.dot("navbtnParameters")->isChecked());

    // A page button breaks off a painting of strokes running elsewhere.
    StrokesGroupData::clearPaintCancel();
    // One spy serves both slides: each wait() returns on the next signal after it is called, not
    // on one already counted.
    QSignalSpy finished(w.wizard.get(), &ProjectWizard::animationFinished);
    QTest::mouseClick(w.button("nextButton"), Qt::LeftButton);
    EXPECT_TRUE(StrokesGroupData::paintCancelRequested());
    // The flag is static, so it is cleared again here; left set, it would still ask for a cancel
    // in whatever paints strokes later in this process.
    StrokesGroupData::clearPaintCancel();
    EXPECT_FALSE(w.shown("nextButton")) << "hidden as the slide starts";
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_EQ(w.page(), 1);
    EXPECT_TRUE(w.shown("backButton"));
    EXPECT_TRUE(w.shown("finishButton"));
    EXPECT_FALSE(w.shown("nextButton"));
    EXPECT_TRUE(w.dot("navbtnPresets")->isChecked());
    EXPECT_FALSE(w.dot("navbtnParameters")->isChecked());

    QTest::mouseClick(w.button("backButton"), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_EQ(w.page(), 0);
    EXPECT_FALSE(w.shown("backButton"));
}

// When adding to a project the page belongs to the document, so its parameters are locked and OK
// appears only once the presets page is reached. In a new project OK shows as soon as there is a
// picture.
TEST(ProjectWizard, AddingToAProjectShowsOkOnlyOnThePresetsPage)
{
    // Declared before the wizard, since the wizard looks for the document when it is made, and so
    // that the wizard is destroyed first and the document is taken apart only after it.
    MadeDocumentLink canvas(DocumentData::create(QSizeF(100, 50), 150));
    ShownWizard w(false);
    ASSERT_TRUE(w.exposed);
    EXPECT_FALSE(w->newProject);
    ASSERT_TRUE(w->picture()) << "the document's page picture is the source";
    // The page picture's own size: 295 pixels are 49.95 mm.
    EXPECT_NEAR(w.field("widthEdit")->value(), 100, 0.1);
    EXPECT_NEAR(w.field("heightEdit")->value(), 50, 0.1);
    EXPECT_EQ(w.resolution(), 150);
    EXPECT_FALSE(w.child<QWidget>("projectParams")->isEnabled());
    EXPECT_TRUE(w.shown("nextButton"));
    EXPECT_FALSE(w.shown("finishButton"));
    EXPECT_FALSE(w.shown("navigatorWidget"));
    EXPECT_FALSE(w.shown("dropLabel"));

    QSignalSpy finished(w.wizard.get(), &ProjectWizard::animationFinished);
    QTest::mouseClick(w.button("nextButton"), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_TRUE(w.shown("finishButton"));
    EXPECT_TRUE(w.shown("backButton"));
    EXPECT_FALSE(w.shown("navigatorWidget"));
}

// The document's page picture is the wizard's source here, so placing it must work on another
// object. Changing the resolution or transform of the shared one would alter the open document
// before the user has confirmed anything.
TEST(ProjectWizard, AddingLeavesTheDocumentsOwnPictureAlone)
{
    // A resolution that is not a whole number: the wizard's page form holds whole dpi only.
    const vxGraphics document = DocumentData::create(QSizeF(100, 50), 300.5);
    const vxGraphics composite = DocumentData::docPict(document);
    const QTransform fitted = composite.as<GraphicsBaseData>()->transform();
    MadeDocumentLink canvas(document);
    ShownWizard w(false);
    // int() makes 300 of 300.5, so the wizard's resolution differs from the document's. If it were
    // written into the page picture, the check against 300.5 / 72 below would fail.
    w->setProjectParams(DocumentData::size(document), int(DocumentData::dpi(document)), false);
    const vxGraphics placed = w->placedPicture();
    ASSERT_TRUE(placed);
    EXPECT_NE(placed, composite);
    EXPECT_EQ(PictData::hResolution(composite), 300.5 / 72.0);
    EXPECT_EQ(composite.as<GraphicsBaseData>()->transform(), fitted);
}

TEST(ProjectWizard, AddingWithoutADocumentOrItsPictureMakesANewProject)
{
    struct Case
    {
        const char *name;
        vxGraphics document;
    };
    const Case cases[] = {
        {"no document", vxGraphics()},
        // Beyond the picture bounds the document has no page picture.
        {"document without its picture", DocumentData::create(QSizeF(9999, 9999), 10000)},
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(DocumentData::docPict(c.document)) << c.name;
        MadeDocumentLink canvas(c.document);
        ShownWizard w(false);
        EXPECT_TRUE(w->newProject) << c.name;
        EXPECT_FALSE(w->picture()) << c.name;
        EXPECT_TRUE(w.child<QWidget>("projectParams")->isEnabled()) << c.name;
        // Asking for the existing project by its button must not switch the mode either, as there
        // is still no page picture to add to.
        w->on_buttonAddToExistingProject_clicked(true);
        EXPECT_TRUE(w->newProject) << c.name;
    }
}

// A picture added to a project is redrawn at the project's resolution and keeps its size in
// millimetres, so its pixel count changes. A picture that would grow too large by this is refused
// before anything in the wizard changes.
TEST(ProjectWizard, AddedPictureIsDrawnOnAWhitePageAtTheProjectsResolution)
{
    MadeDocumentLink canvas(DocumentData::create(QSizeF(100, 100), 300));
    PictureFolder files;
    // 200 x 100 pixels at 100 dpi: 50.8 x 25.4 mm, 600 x 300 pixels at the project's 300 dpi.
    const QString picture = files.png("hundred.png", halfDarkImage(200, 100, 100));
    // At 1 dpi, 300 pixels are 7.6 m: 90000 pixels a side at 300 dpi.
    const QString huge = files.png("onedpi.png", halfDarkImage(300, 300, 1));

    ShownWizard refused(false);
    const vxGraphics before = refused->picture();
    EXPECT_FALSE(dropFiles(refused.wizard.get(), {huge}));
    ASSERT_EQ(refused.asked.warnings.size(), 1);
    EXPECT_TRUE(refused.asked.warnings.first().contains(QLatin1String("more than a picture")));
    EXPECT_EQ(refused->picture(), before);
    EXPECT_FALSE(refused->imageChosen);

    ShownWizard w(false);
    ASSERT_TRUE(dropFiles(w.wizard.get(), {picture}));
    const QImage &page = PictData::image(w->picture());
    EXPECT_EQ(page.size(), QSize(600, 300));
    EXPECT_EQ(page.format(), QImage::Format_ARGB32);
    // The two samples lie at 100 and 500 of 600 pixels, well inside the dark left half and the
    // light right half, so smoothing along the middle edge at 300 does not reach them.
    EXPECT_EQ(qGray(page.pixel(100, 150)), 40);
    EXPECT_EQ(qGray(page.pixel(500, 150)), 230);
    EXPECT_DOUBLE_EQ(w.field("widthEdit")->value(), 50.8);
    EXPECT_DOUBLE_EQ(w.field("heightEdit")->value(), 25.4);
    EXPECT_EQ(w.resolution(), 300);
    EXPECT_TRUE(w.child<QWidget>("projectParams")->isEnabled());
    // The size can be edited now that the picture is the user's own, but the resolution stays that
    // of the project, and with it the ticked resample box.
    EXPECT_FALSE(w.child<QWidget>("resolutionDPI")->isEnabled());
    EXPECT_FALSE(w.child<QWidget>("resample")->isEnabled());
    EXPECT_TRUE(w.child<QCheckBox>("resample")->isChecked());
}

// A click on the dot of the page already showing starts nothing, and a click during a slide is
// dropped, not kept for later.
TEST(ProjectWizard, OneSlideAtATime)
{
    ShownWizard w(true);
    ASSERT_TRUE(w.exposed);
    ASSERT_TRUE(w->applyImage(halfDarkImage(300, 200, 150)));

    QTest::mouseClick(w.dot("navbtnParameters"), Qt::LeftButton);
    EXPECT_FALSE(w->isSliding()) << "page 0 is already shown";
    EXPECT_FALSE(w.shown("backButton"));

    QSignalSpy finished(w.wizard.get(), &ProjectWizard::animationFinished);
    QTest::mouseClick(w.dot("navbtnPresets"), Qt::LeftButton);
    ASSERT_TRUE(w->isSliding());
    QTest::mouseClick(w.dot("navbtnParameters"), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(3000));
    // This wait is meant to time out. A second slide that had been queued would end within it and
    // raise the count to 2.
    EXPECT_FALSE(finished.wait(800)) << "the second click started no slide";
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(w.page(), 1);
    EXPECT_TRUE(w.dot("navbtnPresets")->isChecked());
    EXPECT_TRUE(w.shown("backButton"));
    EXPECT_FALSE(w.shown("nextButton"));
    // Only the page that slid in is left showing, where the stack keeps its pages.
    QWidget *presets = w.child<QWidget>("presetsPage");
    EXPECT_EQ(presets->pos(), QPoint(0, 0));
    EXPECT_TRUE(w.child<QWidget>("welcomePage")->isHidden());
}

// Follows the strokes group through a change of preset: the preset's templates are copied into a
// new group, and the fields act as multipliers on whichever group is current.
TEST(ProjectWizard, PresetAndMultipliers)
{
    ShownWizard w(true);
    ASSERT_TRUE(w->applyImage(halfDarkImage(600, 300, 150)));
    const vxGraphics initial = w->strokesGroup();
    ASSERT_TRUE(FreeMeshData::fromHandle(initial));
    // The preset drawn as chosen from the start.
    const vxGraphics shown = w->preset();
    ASSERT_TRUE(shown);

    // Nothing that is not a preset is taken for one.
    w->_preset_selected(vxGraphics());
    w->_preset_selected(makeLinear(2.0, 0.0));
    EXPECT_EQ(w->preset(), shown);
    EXPECT_EQ(w->strokesGroup(), initial);

    const vxGraphics preset = presetOfTwoLinears();
    w->_preset_selected(preset);
    EXPECT_EQ(w->preset(), preset);
    const vxGraphics group = w->strokesGroup();
    ASSERT_NE(group, initial);
    ASSERT_TRUE(FreeMeshData::fromHandle(group));
    ASSERT_EQ(groupOf(group)->childList().size(), 2);
    const GraphicsGroupData *presetTemplates =
        ::groupOf(PresetTemplateData::fromHandle(preset)->templateGroup());
    EXPECT_NE(groupOf(group)->childAt(0), presetTemplates->childAt(0)) << "copies";
    // The copies are other objects than the templates but carry the same property values.
    EXPECT_EQ(groupOf(group)->childAt(1)->doubleProperty(0x11000001u, 0),
              presetTemplates->childAt(1)->doubleProperty(0x11000001u, 0));

    w.field("angleEdit")->setValue(30);
    // The angle goes into the mesh with its sign turned: 30 in the field is -30 in rotation_mul.
    EXPECT_EQ(meshOf(w)->rotation_mul, -30);
    w.field("thicknessEdit")->setValue(1.5);
    EXPECT_EQ(meshOf(w)->thickness_mul, 1.5);

    // A new preset brings a group with its own multipliers; the fields keep theirs, and an
    // interval edit brings the thickness along again.
    w->_preset_selected(presetOfTwoLinears());
    EXPECT_EQ(meshOf(w)->thickness_mul, 1.0);
    w.field("intervalEdit")->setValue(2);
    EXPECT_EQ(meshOf(w)->interval_mul, 2.0);
    EXPECT_EQ(meshOf(w)->thickness_mul, 1.5);

    const vxGraphics kept = w->strokesGroup();
    // Cancelling clears only the chosen preset; the group made from it remains the wizard's group.
    w->_preset_canceled();
    EXPECT_FALSE(w->preset());
    EXPECT_EQ(w->strokesGroup(), kept) << "the group stays";
}

// OK checks the pixel size of the page before it closes the dialog. 9999 mm at 10000 dpi is
// refused with a warning that names the size, and the same wizard then accepts 100 mm at 300 dpi,
// about 1181 pixels a side, without a second warning.
TEST(ProjectWizard, OkRefusesAPageBeyondThePictureBounds)
{
    ShownWizard w(true);
    ASSERT_TRUE(w->applyImage(halfDarkImage(300, 200, 150)));
    w->setProjectParams(QSizeF(9999, 9999), 10000, false);
    EXPECT_EQ(w.resolution(), 10000);
    QTest::mouseClick(w.button("finishButton"), Qt::LeftButton);
    ASSERT_EQ(w.asked.warnings.size(), 1);
    EXPECT_TRUE(w.asked.warnings.first().contains(QLatin1String("9999")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_NE(w->result(), int(QDialog::Accepted));

    w->setProjectParams(QSizeF(100, 100), 300, false);
    QTest::mouseClick(w.button("finishButton"), Qt::LeftButton);
    EXPECT_EQ(w->result(), int(QDialog::Accepted));
    EXPECT_EQ(w.asked.warnings.size(), 1);
}

// The folder is looked for in the stored settings first and in the user's pictures folder when
// nothing is stored. The test relies on XDG_CONFIG_HOME being set, as the path of the settings
// file is built from it.
TEST(ProjectWizard, ImageDialogReopensInTheFolderOfTheLastPicture)
{
    // The pictures folder of the user's desktop settings, as QStandardPaths reads it.
    QTemporaryDir pictures;
    const QString dirs =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs");
    QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME"));
    ASSERT_TRUE(writeBytes(
        dirs, QStringLiteral("XDG_PICTURES_DIR=\"%1\"\n").arg(pictures.path()).toUtf8()));
    // Forgets the folder stored by tests that ran earlier; otherwise the first dialog would open
    // there and not in the pictures folder.
    QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"))
        .remove(ProjectWizard::SourceImagePathKey);

    PictureFolder files;
    const QString first = files.png("first.png", halfDarkImage(100, 100, 150));
    ShownWizard w(true);
    w.asked.answer = QStringList{first};
    w->_image_select();
    ASSERT_EQ(w.asked.folders.size(), 1);
    EXPECT_EQ(w.asked.folders.first(),
              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // The comparison above holds for whatever QStandardPaths returns; this one proves that the
    // file written here was read. Canonical paths are used because the temporary folder may be
    // reached through a link.
    EXPECT_EQ(QFileInfo(w.asked.folders.first()).canonicalFilePath(),
              QFileInfo(pictures.path()).canonicalFilePath());
    EXPECT_TRUE(w->imageChosen);

    // A cancelled dialog changes nothing.
    w.asked.answer.clear();
    w->_image_select();
    EXPECT_EQ(w->sourcePath(), first);

    // A second wizard shows that the folder comes from the settings and not from a member of the
    // first one.
    ShownWizard next(true);
    next->_image_select();
    ASSERT_EQ(next.asked.folders.size(), 1);
    EXPECT_EQ(next.asked.folders.first(), QFileInfo(first).absolutePath());

    // The store is an INI file that other tools read.
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    // Exchanges pending changes with the file, which Python is about to read from disk.
    store.sync();
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser,sys; c=configparser.ConfigParser(); "
                                 "c.read(sys.argv[1]); print(c['General']['source_image_path'])"),
                  store.fileName()});
    // Needs python3 on the path. The General section is where QSettings puts keys without a group
    // in an INI file.
    ASSERT_TRUE(python.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QFileInfo(first).absolutePath());
    // The pictures folder named in this file is deleted at the end of the test, so the entry must
    // not stay behind for later ones.
    QFile::remove(dirs);
}

// Runs the real dialog. chooseImageFiles() blocks until the dialog closes, so a timer started
// beforehand does the user's part from within the dialog's own event loop.
TEST(ProjectWizard, ImageDialogListsThePicturesOfItsFilter)
{
    PictureFolder files;
    const QString chosen = files.png("a.png", halfDarkImage(32, 32, 72));
    files.write("b.jpg", encoded(halfDarkImage(32, 32, 72), "JPEG"));
    files.write("c.bmp", encoded(halfDarkImage(32, 32, 72), "BMP"));
    files.write("d.txt", "words");

    // Stays at -1 if the driver never gets to count the entries.
    int listed = -1;
    QString openedIn;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The list and the name field are found by the object names Qt gives them in its own file
        // dialog; a native dialog has no such children.
        auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
        if (!list || list->model()->rowCount(list->rootIndex()) < 3)
            return; // the folder is read in the background
        // Stopped before the qWait below, which handles events and would otherwise let the timer
        // enter this function a second time.
        driver.stop();
        openedIn = dialog->directory().absolutePath();
        // Give a fourth entry, if any, the time to appear.
        QTest::qWait(200);
        listed = list->model()->rowCount(list->rootIndex());
        // Typed as a user does: the name, then Return.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (name) {
            QTest::keyClicks(name, QFileInfo(chosen).fileName());
            QTest::keyClick(name, Qt::Key_Return);
        }
        // If Return did not close the dialog, it is closed here, so the test fails on an empty
        // answer and does not hang.
        if (dialog->isVisible())
            dialog->reject();
    });
    driver.start();
    const QStringList answer =
        ProjectWizardAskers::dialogs().chooseImageFiles(nullptr, files.folder.path());
    EXPECT_EQ(openedIn, QDir(files.folder.path()).absolutePath());
    EXPECT_EQ(listed, 3) << "the three pictures, not the text file";
    ASSERT_EQ(answer.size(), 1);
    EXPECT_EQ(QFileInfo(answer.first()).fileName(), QStringLiteral("a.png"));
}

TEST(ProjectWizard, IconSizeSliderSizesThePresetIcons)
{
    ShownWizard w(true);
    PresetsFrame *frame = w->presetsFrame();
    ASSERT_GT(frame->tabCount(), 0);
    QListWidget *list = frame->presetsWidget(0)->list();
    EXPECT_EQ(list->iconSize(), QSize(100, 100)) << "the slider's starting value";

    // Only a drag of the handle reports; a value set by the program does not.
    auto *slider = w.child<QSlider>("iconSizeSlider");
    slider->setValue(200);
    EXPECT_EQ(list->iconSize(), QSize(100, 100));
    // QSlider emits sliderMoved only while its handle is down, so the press and release around the
    // new position make it count as a drag.
    slider->setSliderDown(true);
    slider->setSliderPosition(120);
    slider->setSliderDown(false);
    EXPECT_EQ(list->iconSize(), QSize(120, 120));
    // The grid cell leaves 30 pixels of height below the icon for the caption: 120 + 30 = 150.
    EXPECT_EQ(list->gridSize().height(), 150);
    EXPECT_GE(list->gridSize().width(), 120);
}

// The wizard's texts show whole: a preset's caption wider than its icon ("Basrelief Dashed"
// showed as "asrelief Dashe") and a page width of two decimals ("209.97 mm" showed as
// "209.97 m").
TEST(ProjectWizard, PresetCaptionsAndPageFieldsAreNotCut)
{
    ShownWizard w(true);
    ASSERT_TRUE(w.exposed);
    PresetsFrame *frame = w->presetsFrame();
    auto *slider = w.child<QSlider>("iconSizeSlider");
    // The slider starts at 100 and a position it already holds reports no move, so 100 comes last,
    // where it is a change from 60.
    for (int side : {25, 60, 100}) {
        slider->setSliderDown(true);
        slider->setSliderPosition(side);
        slider->setSliderDown(false);
        for (int t = 0; t < frame->tabCount(); ++t) {
            QListWidget *list = frame->presetsWidget(t)->list();
            ASSERT_EQ(list->iconSize(), QSize(side, side));
            const QFontMetrics metrics(list->font());
            for (int i = 0; i < list->count(); ++i) {
                const QString caption = list->item(i)->text();
                // Captions are measured in the list's own font and must fit the grid cell, not the
                // icon, which at 25 pixels is narrower than most words.
                EXPECT_LE(metrics.horizontalAdvance(caption), list->gridSize().width())
                    << qPrintable(caption) << " at " << side;
            }
        }
    }

    for (const char *name : {"widthEdit", "heightEdit"}) {
        QDoubleSpinBox *field = w.field(name);
        ASSERT_NE(field, nullptr) << name;
        field->setValue(209.97);
        // Lets the layout react to the new text before any width is read.
        QCoreApplication::processEvents();
        ASSERT_EQ(field->text(), QStringLiteral("209.97 mm"));
        // The hint holds the widest value the field takes, "9999.00 mm", and its frame and
        // buttons.
        EXPECT_GE(field->width(), field->sizeHint().width()) << name;
        QStyleOptionSpinBox option;
        option.initFrom(field);
        option.frame = field->hasFrame();
        option.subControls = QStyle::SC_SpinBoxEditField;
        // Asks the style for the part of the spin box left to the text, without frame and buttons;
        // the whole widget can be wide enough while this part is not.
        const QRect text = field->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                          QStyle::SC_SpinBoxEditField, field);
        EXPECT_GE(text.width(), field->fontMetrics().horizontalAdvance(field->text())) << name;
    }
    auto *resolution = w.child<QSpinBox>("resolutionDPI");
    resolution->setValue(10000);
    QCoreApplication::processEvents();
    EXPECT_GE(resolution->width(), resolution->sizeHint().width());
}

// In a QDialog, Return presses the default button unless the focused field keeps the key to
// itself. Here it may only end the edit: the value is taken and the dialog stays open.
TEST(ProjectWizard, ReturnEndsAFieldsEditWithoutFinishing)
{
    ShownWizard w(true);
    ASSERT_TRUE(w.exposed);
    ASSERT_TRUE(w->applyImage(halfDarkImage(600, 300, 150)));
    QDoubleSpinBox *width = w.field("widthEdit");
    width->setFocus();
    // With the old text selected, the typed 50 replaces it and is not inserted beside the old
    // digits.
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("50"));
    QTest::keyClick(width, Qt::Key_Return);
    EXPECT_EQ(width->value(), 50);
    EXPECT_TRUE(w->isVisible());
    EXPECT_NE(w->result(), int(QDialog::Accepted));
}

} // namespace ProjectWizardTestFile
