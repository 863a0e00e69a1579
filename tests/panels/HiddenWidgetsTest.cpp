/*
 * Tests the form that edits a hidden-image layer and the wizard page that takes the hidden
 * picture. The form tests put a ModelCanvas into the shared vEnvironment, where the form finds its
 * layer. They then type into its fields and check the layer's templates and the render requests.
 * The page tests bring in pictures through a replaced file chooser, a drop, a direct announcement
 * and loadFile. The environment and the chooser outlive a test, so a test that sets either one
 * resets it before its locals go.
 */
#include "meshes/HiddenLayerData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "panels/HiddenImagePage.h"
#include "panels/HiddenParamsForm.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// The form and the wizard page of the hidden-image layer, shown on a real display, driven by
// input events and grabbed.

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace HiddenWidgetsTestFile {

namespace {

// Stands in for the canvas: a model whose first child is the layer, and an optional selection.
class ModelCanvas : public vCanvasLink
{
public:
    vxGraphics document() const override { return vxGraphics(); }
    vxGraphics model() const override { return root; }
    vxGraphics firstSelected() const override { return selected; }
    bool hasSingleSelection() override { return bool(selected); }
    vxGraphics root = LrSectionData::create();
    vxGraphics selected;
};

// Builds a layer from a white 120 x 80 page and a black 40 x 40 hidden picture, and keeps it
// installed in the shared environment for as long as the object lives.
struct InstalledLayer
{
    InstalledLayer()
    {
        QImage page(120, 80, QImage::Format_RGB32);
        page.fill(Qt::white);
        QImage hidden(40, 40, QImage::Format_RGB32);
        hidden.fill(Qt::black);
        layer =
            HiddenLayerData::create(PictData::create(page, 1, 1), PictData::create(hidden, 1, 1));
        canvas.root.as<GraphicsBaseData>()->appendChild(layer);
        vEnvironment::instance()->setGLWidget(nullptr, &canvas);
    }
    ~InstalledLayer()
    {
        // Taken out of the environment first, so that the hub no longer points at the canvas while
        // its tree is disposed and the member is destroyed.
        vEnvironment::instance()->setGLWidget(nullptr, nullptr);
        canvas.root->dispose();
    }
    HiddenLayerData *l() const { return HiddenLayerData::of(layer); }
    LinearStrokesTemplateData *t(int n) const
    {
        // 1 and 2 pick T1 and T2; any other number gives T3.
        return LinearStrokesTemplateData::of(n == 1 ? l()->t1() : n == 2 ? l()->t2() : l()->t3());
    }

    ModelCanvas canvas;
    vxGraphics layer;
};

// Replaces the whole content as a user would: Ctrl+A selects the old text, the keys overwrite it
// and Return commits the edit.
void typeInto(QAbstractSpinBox *box, const QString &text)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

void saveGrab(QWidget *widget, const QString &name)
{
    const QImage grab = widget->grab().toImage();
    EXPECT_FALSE(grab.isNull());
    grab.save(testArtifactPath(QStringLiteral("panels"), name));
}

// The file name's suffix picks the format, since save() is given none. The red of 200 is what the
// preview test looks for later.
QString writePicture(const QTemporaryDir &dir, const QString &name, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(200, 40, 40));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

} // namespace

TEST(HiddenParamsForm, ShowsTheModelsLayerAndAppliesEdits)
{
    InstalledLayer installed;
    HiddenParamsForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(HiddenParamsForm::findLayer(), installed.layer);

    // The fields are compared after this signal, which tells the form to read the selection and
    // the model anew.
    emit vEnvironment::instance()->selectionChanged();
    EXPECT_DOUBLE_EQ(form.interval->value(), 1.0); // 2.83 points shown in millimetres
    EXPECT_EQ(form.angle->value(), 90.0);
    EXPECT_EQ(form.thicknessValidation->value(), 0.5);
    EXPECT_EQ(form.extThreshold->value(), 127); // 255 - T2's 128
    EXPECT_FALSE(form.extSwitchedOn->isChecked());
    EXPECT_FALSE(form.extAngle->isEnabled());

    QSignalSpy renders(vEnvironment::instance(), &vEnvironment::startRender);
    typeInto(form.interval, QStringLiteral("2"));
    // 2 typed as millimetres is stored as 2 * 2.83 = 5.66 points, and the one field writes both T1
    // and T3.
    EXPECT_DOUBLE_EQ(installed.t(1)->interval, 2 * 2.83);
    EXPECT_DOUBLE_EQ(installed.t(3)->interval, 2 * 2.83);
    // A lower bound, because one typed edit may ask for more than one render.
    EXPECT_GE(renders.count(), 1);

    // The check box switches the second lines (T2) and frees their controls.
    QTest::mouseClick(form.extSwitchedOn, Qt::LeftButton, {},
                      QPoint(8, form.extSwitchedOn->height() / 2));
    EXPECT_TRUE(form.extSwitchedOn->isChecked());
    EXPECT_TRUE(installed.t(2)->visible);
    EXPECT_TRUE(form.extAngle->isEnabled());
    typeInto(form.extThreshold, QStringLiteral("55"));
    // The threshold is stored inverted: 255 - 55 = 200.
    EXPECT_EQ(installed.t(2)->uplimit, 200);
    typeInto(form.blur, QStringLiteral("3"));
    EXPECT_EQ(installed.l()->blurRadius(), 3);
    saveGrab(&form, QStringLiteral("hidden_params_form.png"));
}

TEST(HiddenParamsForm, WithoutAHiddenLayerChangesNothing)
{
    ModelCanvas canvas;
    // The model does have a first child, but a plain section and not a hidden layer, so the lookup
    // has something to reject.
    canvas.root.as<GraphicsBaseData>()->appendChild(LrSectionData::create());
    vEnvironment::instance()->setGLWidget(nullptr, &canvas);
    HiddenParamsForm form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_FALSE(HiddenParamsForm::findLayer());
    QSignalSpy renders(vEnvironment::instance(), &vEnvironment::startRender);
    typeInto(form.angle, QStringLiteral("33"));
    EXPECT_EQ(renders.count(), 0);
    vEnvironment::instance()->setGLWidget(nullptr, nullptr);
    canvas.root->dispose();
}

TEST(HiddenImagePage, LinkOpensTheChooserAndTakesOnePicture)
{
    QTemporaryDir dir;
    const QString path = writePicture(dir, QStringLiteral("hidden.png"), QSize(64, 48));
    // The page takes the folder its chooser starts in from this setting, which is checked below
    // through askedFolder.
    QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"))
        .setValue(QStringLiteral("source_image_path"), dir.path());
    QStringList answer = {path};
    QString askedFolder, askedFilter;
    // The chooser is static and this function captures locals by reference. It must be reset
    // before the test returns, or a later call would use dead variables.
    HiddenImagePage::setFileChooser(
        [&](QWidget *, const QString &title, const QString &folder, const QString &filter) {
            EXPECT_EQ(title, "Load image");
            askedFolder = folder;
            askedFilter = filter;
            return answer;
        });
    HiddenImagePage page;
    page.resize(320, 320);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    // Two files at once are no choice.
    answer = QStringList({path, path});
    // The signal is emitted directly here; the second attempt below goes through a real click on
    // the link.
    emit page.dropLabel->linkActivated(QStringLiteral("load"));
    EXPECT_TRUE(page.image().isNull());
    EXPECT_TRUE(page.dropHint->isVisible());

    answer = QStringList({path});
    QTest::mouseClick(page.dropLabel, Qt::LeftButton, {}, QPoint(10, page.dropLabel->height() / 2));
    // The chooser was asked for the folder stored in the settings above.
    EXPECT_EQ(askedFolder, dir.path());
    EXPECT_TRUE(askedFilter.startsWith("All Images (*.bmp *.png *.jpg)"));
    EXPECT_EQ(page.image().size(), QSize(64, 48));
    ASSERT_TRUE(isPictData(page.picture()));
    EXPECT_EQ(page.picture()->classId(), 0x01000201u); // a big picture
    EXPECT_FALSE(page.dropHint->isVisible());
    const QImage grab = page.grab().toImage();
    saveGrab(&page, QStringLiteral("hidden_image_page.png"));
    // The preview shows the picture's red in the middle of the page's preview.
    const QPoint middle = page.preview->geometry().center();
    EXPECT_EQ(QColor(grab.pixel(middle)).red(), 200);
    HiddenImagePage::setFileChooser(nullptr);
}

TEST(HiddenImagePage, DroppedFileAndAnnouncedImageAreTaken)
{
    QTemporaryDir dir;
    const QString path = writePicture(dir, QStringLiteral("dropped.bmp"), QSize(30, 20));
    HiddenImagePage page;
    // The number decides which announcements the page takes, as the two calls at the end show.
    page.setPageNumber(2);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    // The events keep a pointer to this object, so it has to outlive both of them.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = page.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&page, &enter);
    // In a real drag a widget that refuses the enter event gets no drop, so acceptance is checked
    // at both steps.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&page, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(page.image().size(), QSize(30, 20));

    // Another page's image is not this page's.
    QImage other(5, 5, QImage::Format_RGB32);
    other.fill(Qt::blue);
    // Announced for page 1 while this is page 2, so the dropped 30 x 20 picture stays.
    page._image_dropped_to_wizard(1, other);
    EXPECT_EQ(page.image().size(), QSize(30, 20));
    page._image_dropped_to_wizard(2, other);
    EXPECT_EQ(page.image().size(), QSize(5, 5));
}

TEST(HiddenImagePage, PictureFileWithALyingSizeIsRefused)
{
    QTemporaryDir dir;
    // A BMP header claiming 100000 x 100000 pixels over a few bytes of data.
    QByteArray bmp = "BM";
    // "BM" and 52 zero bytes make 54, the length of the two BMP headers (14 + 40), with no pixel
    // data after them.
    bmp += QByteArray(52, '\0');
    // Writes a 32-bit value with its lowest byte first, as BMP stores it: 100000 is 0x000186A0 and
    // becomes A0 86 01 00.
    auto put = [&bmp](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = char((v >> (8 * i)) & 0xff);
    };
    // The offset of the pixel data, which is just past the end of this file.
    put(10, 54);
    put(14, 40);
    put(18, 100000);
    put(22, 100000);
    bmp[26] = 1;
    // At 24 bits a pixel the claimed size comes to 100000 * 100000 * 3 bytes, about 30 GB, which
    // the reader must not try to allocate.
    bmp[28] = 24;
    QFile file(dir.filePath(QStringLiteral("huge.bmp")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bmp);
    // Closing flushes the bytes to disk before loadFile opens the same path.
    file.close();
    HiddenImagePage page;
    EXPECT_FALSE(page.loadFile(file.fileName()));
    EXPECT_FALSE(page.loadFile(dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_TRUE(page.image().isNull());
}

} // namespace HiddenWidgetsTestFile
