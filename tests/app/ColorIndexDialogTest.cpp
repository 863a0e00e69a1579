/*
 * Checks how a picture is cut into masks and how each mask lands on its own copy of a mesh. The
 * scene builds section, picture and mesh and clears the stored options; IndexImageSource::find
 * turns them into the dialog's input; Start passes a new layer to a step, which the scene can
 * replace with one that only records it. The tests then walk from layer to mesh copies, templates
 * and linked pictures. Up to 255 colours are split by colour, more by brightness bands. Options
 * must be stored after the scene is made and before the dialog is.
 */
#include "app/ColorIndexDialog.h"
#include "meshes/CurlMeshData.h"
#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/LrWorkingData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/TestArtifacts.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

// The "Indexed Color" dialog over a section with a picture made by the test and a free mesh with
// two templates; the dialog is shown and driven through its widgets.

namespace {

StrokesTemplateData *templ(const vxGraphics &object)
{
    return StrokesTemplateData::fromHandle(object);
}

// The handle starts empty, and the tests read an empty result as no picture linked under that id.
vxGraphics linked(const vxGraphics &object, quint32 id)
{
    vxGraphics out;
    object->link(id, out);
    return out;
}

// Drops the alpha byte, which an RGB32 image reports as 0xff, so black compares as 0 and white as
// 0xffffff.
QRgb maskPixel(const vxGraphics &mask, int x, int y)
{
    return PictData::image(mask).pixel(x, y) & 0xffffffu;
}

// Owns the section and, through it, the mesh and its two templates: disposing the section in the
// destructor ends them together. A layer caught by the recording step is not part of that tree, so
// the test that receives it disposes it itself.
struct IndexScene
{
    explicit IndexScene(const QImage &picture, bool withMesh = true)
    {
        sourcePicture = PictData::create(picture, 1, 1);
        LrSectionData::setSourcePict(section, sourcePicture);
        if (withMesh) {
            mesh = FreeMeshData::create(QRectF(0, 0, picture.width(), picture.height()));
            for (int i = 0; i < 2; ++i) {
                const vxGraphics t = LinearStrokesTemplateData::create();
                // 45 is no multiple of the angle step 10, so a copy that kept its old angle, or an
                // original that was changed, shows up in the checks.
                t->setDoubleProperty(PropertyIds::Angle, 45.0);
                mesh.as<GraphicsGroupData>()->appendChild(t);
            }
            section.as<GraphicsGroupData>()->appendChild(mesh);
        }
        // Options left by an earlier test would change the dialog's starting values. A test that
        // wants stored options has to write them after this constructor has run.
        QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
        for (const char *key :
             {"index_colors", "index_overlap", "index_coloured", "angle_step", "orig_thick"})
            store.remove(QLatin1String(key));
    }
    ~IndexScene() { section->dispose(); }

    // The flag says that exactly one object is selected; the table of disabled cases passes false
    // for none and for two.
    IndexImageSource source() const { return IndexImageSource::find(mesh, true, section); }
    // The layer Start added, through a step that records what it was given.
    vxGraphics start(ColorIndexDialog &dialog)
    {
        // The lambda keeps a pointer to this scene, so the scene has to be alive when Start is
        // clicked. It takes the place of the default step, so the section's children stay as they
        // were.
        dialog.setAddLayerStep(
            [this](const QString &title, const vxGraphics &parent, const vxGraphics &layer) {
                stepTitle = title;
                stepParent = parent;
                added = layer;
            });
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("startButton")),
                          Qt::LeftButton);
        // A click on a disabled button does nothing, so this stays empty if Start has never run in
        // this scene. A second run would overwrite the first layer.
        return added;
    }

    vxGraphics sourcePicture;
    vxGraphics section = LrSectionData::create();
    vxGraphics mesh;
    QString stepTitle;
    vxGraphics stepParent;
    vxGraphics added;
};

// A horizontal ramp of the blue channel 0..255 (with red and green varying too, so that the
// picture has far more than 255 colours).
QImage rampPicture()
{
    // Blue alone takes 256 values along a row, one more than palette mode allows. At (28, 0) the
    // pixel is (196, 84, 28), so the mask checks by column hold only if the bands are cut by the
    // blue value.
    QImage image(256, 4, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y) & 0xff, (x * 3 + y * 5) & 0xff, x));
    }
    return image;
}

// Looks up by type and object name and gives null if nothing matches, so the widget names in the
// dialog are part of what these tests depend on.
template <class T> T *child(QDialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

class ColorIndexDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
};

TEST(IndexBandsTest, BandsAndGreys)
{
    struct Case
    {
        int n;
        QVector<int> lows, highs, greys;
    };
    // A band is 255 / n wide, rounded down: 9 bands of 28 end at 252 and leave 253 to 255 in no
    // band. The greys fit low + width * (k + 1) / n, also rounded down: for n = 9 and k = 4 that
    // is 112 + 28 * 5 / 9 = 127.
    const Case cases[] = {
        {9,
         {0, 28, 56, 84, 112, 140, 168, 196, 224},
         {28, 56, 84, 112, 140, 168, 196, 224, 252},
         {3, 34, 65, 96, 127, 158, 189, 220, 252}},
        {3, {0, 85, 170}, {85, 170, 255}, {28, 141, 255}},
        {1, {0}, {255}, {255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        const QVector<IndexBand> bands = brightnessBands(c.n);
        ASSERT_EQ(bands.size(), c.n);
        for (int k = 0; k < c.n; ++k) {
            EXPECT_EQ(bands[k].low, c.lows[k]);
            EXPECT_EQ(bands[k].high, c.highs[k]);
            EXPECT_EQ(bands[k].grey, c.greys[k]);
        }
    }
    // At the upper limit each band is one value wide. The high end is exclusive, so band 9 holds
    // the value 9 alone.
    const QVector<IndexBand> narrow = brightnessBands(255);
    ASSERT_EQ(narrow.size(), 255);
    EXPECT_EQ(narrow[9].low, 9);
    EXPECT_EQ(narrow[9].high, 10);
    // Zero colours must give an empty list, not a division by zero.
    EXPECT_TRUE(brightnessBands(0).isEmpty());
}

TEST_F(ColorIndexDialogTest, BrightnessModeNineBands)
{
    IndexScene scene(rampPicture());
    ColorIndexDialog dialog(scene.source(), nullptr);
    dialog.show();
    // A child of a hidden window reports itself as not visible, so the message label can be judged
    // only once the dialog is on show.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Indexed Color"));
    EXPECT_FALSE(dialog.isPaletteMode());
    auto *colors = child<QSpinBox>(dialog, "colorEdit");
    EXPECT_EQ(colors->value(), 9);
    EXPECT_EQ(colors->maximum(), 255);
    EXPECT_TRUE(child<QPushButton>(dialog, "startButton")->isEnabled());
    EXPECT_FALSE(child<QLabel>(dialog, "messageLabel")->isVisible());
    child<QCheckBox>(dialog, "colouredBox")->setChecked(true);
    dialog.grab().save(
        testArtifactPath(QStringLiteral("index-image"), QStringLiteral("dialog.png")));

    // Both spies have to exist before the click, as they count only what is emitted after they are
    // made.
    QSignalSpy render(vEnvironment::instance(), &vEnvironment::startRender);
    QSignalSpy executed(vEnvironment::instance(), &vEnvironment::commandExecuted);
    const vxGraphics layer = scene.start(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(render.count(), 1);
    EXPECT_EQ(executed.count(), 1);
    ASSERT_TRUE(layer);
    EXPECT_EQ(scene.stepTitle, QStringLiteral("Index Image"));
    EXPECT_EQ(scene.stepParent, scene.section);
    EXPECT_EQ(layer->classId(), 0x01000182u);

    auto *group = layer.as<GraphicsGroupData>();
    ASSERT_EQ(group->childCount(), 9);
    const int greys[] = {3, 34, 65, 96, 127, 158, 189, 220, 252};
    const QVector<IndexBand> bands = brightnessBands(9);
    // Traced for k = 1: the band runs from 28 to 56, the angle is 10 and the grey is 34, which
    // makes the colour 0xff222222.
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        const vxGraphics copy = group->childAt(k);
        EXPECT_EQ(copy->classId(), 0x01004101u);
        EXPECT_NE(copy, scene.mesh);
        EXPECT_TRUE(copy->visible);
        auto *meshGroup = copy.as<GraphicsGroupData>();
        ASSERT_EQ(meshGroup->childCount(), 2);
        const vxGraphics mask = linked(meshGroup->childAt(0), PropertyIds::ContinuityPict);
        ASSERT_TRUE(mask);
        EXPECT_EQ(PictData::image(mask).size(), QSize(256, 4));
        // The ramp's x is its blue value: black at the band's low end, white at its high end and
        // outside.
        const IndexBand &band = bands[k];
        EXPECT_EQ(maskPixel(mask, band.low, 0), 0x000000u);
        EXPECT_EQ(maskPixel(mask, band.high, 0), 0xffffffu);
        // The first band starts at 0, and column -1 would lie outside the picture.
        if (band.low > 0) {
            EXPECT_EQ(maskPixel(mask, band.low - 1, 0), 0xffffffu);
        }
        // The last band ends at 252, so 254 is white in every mask.
        EXPECT_EQ(maskPixel(mask, 254, 0), 0xffffffu);
        for (int t = 0; t < 2; ++t) {
            StrokesTemplateData *data = templ(meshGroup->childAt(t));
            EXPECT_DOUBLE_EQ(data->doubleProperty(PropertyIds::Angle, -1), 10.0 * k);
            EXPECT_EQ(data->color_mode, 2);
            EXPECT_EQ(data->color, 0xff000000u | (greys[k] * 0x010101u));
            // With the original thickness not kept, one mask picture serves all four links, and
            // both templates of a copy share it.
            for (quint32 id : {PropertyIds::ContinuityPict, PropertyIds::ThicknessPict,
                               PropertyIds::BasreliefPict, PropertyIds::DashesPict})
                EXPECT_EQ(linked(meshGroup->childAt(t), id), mask) << std::hex << id;
        }
    }
    // The boundary value 28 is white in the first band and black in the second.
    EXPECT_EQ(maskPixel(linked(groupOf(group->childAt(0))->childAt(0), PropertyIds::ContinuityPict),
                        28, 0),
              0xffffffu);
    // The original is left as it was.
    EXPECT_DOUBLE_EQ(groupOf(scene.mesh)->childAt(0)->doubleProperty(PropertyIds::Angle, -1), 45.0);
    layer->dispose();
}

TEST_F(ColorIndexDialogTest, ThreeBandsFourAnglesAndOriginalThickness)
{
    IndexScene scene(rampPicture());
    {
        // The angle step is left out on purpose of the stored values, so the dialog has to come up
        // with its default.
        QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
        store.setValue(QStringLiteral("index_colors"), 3);
        store.setValue(QStringLiteral("index_coloured"), true);
        store.setValue(QStringLiteral("orig_thick"), true);
    }
    const vxGraphics ownThickness = PictData::create(QImage(4, 4, QImage::Format_RGB32), 1, 1);
    // At 4 by 4 this picture cannot be mistaken for a mask, which has the size of the 256 by 4
    // source.
    for (const vxGraphics &t : groupOf(scene.mesh)->childList())
        t->setLink(PropertyIds::ThicknessPict, ownThickness);

    ColorIndexDialog dialog(scene.source(), nullptr);
    EXPECT_EQ(child<QSpinBox>(dialog, "colorEdit")->value(), 3);
    EXPECT_TRUE(child<QCheckBox>(dialog, "originalThick")->isChecked());
    const vxGraphics layer = scene.start(dialog);
    ASSERT_TRUE(layer);
    auto *group = layer.as<GraphicsGroupData>();
    ASSERT_EQ(group->childCount(), 3);
    const quint32 greys[] = {28, 141, 255};
    for (int k = 0; k < 3; ++k) {
        const vxGraphics t = groupOf(group->childAt(k))->childAt(1);
        // In a grey all three channels are equal, so the lowest byte is enough.
        EXPECT_EQ(templ(t)->color & 0xffu, greys[k]);
        const vxGraphics mask = linked(t, PropertyIds::ContinuityPict);
        ASSERT_TRUE(mask);
        // The copy keeps (its clone of) its own thickness picture.
        const vxGraphics thickness = linked(t, PropertyIds::ThicknessPict);
        ASSERT_TRUE(thickness);
        EXPECT_NE(thickness, mask);
        EXPECT_EQ(PictData::image(thickness).size(), QSize(4, 4));
        // The templates had no dashes picture, and with the original thickness kept they do not
        // get the mask there either, unlike in the nine band test.
        EXPECT_FALSE(linked(t, PropertyIds::DashesPict));
    }
    layer->dispose();

    // Four copies with the stored step of 10: angles 0, 10, 20, 30.
    IndexImageOptions options;
    // Built without the dialog, so these options bypass the stored ones. The tree is not attached
    // to the section and is disposed below.
    options.colors = 4;
    options.angleStep = 10;
    const vxGraphics four = buildIndexedLayer(scene.source(), options);
    ASSERT_EQ(groupOf(four)->childCount(), 4);
    for (int k = 0; k < 4; ++k) {
        for (const vxGraphics &t : groupOf(groupOf(four)->childAt(k))->childList())
            EXPECT_DOUBLE_EQ(t->doubleProperty(PropertyIds::Angle, -1), 10.0 * k);
    }
    four->dispose();

    // The count is still 3 although 4 copies were just built, so a direct build does not store its
    // options. The scene removed the angle step and the test never wrote it, so the 10 was stored
    // by the dialog.
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    EXPECT_EQ(store.value(QStringLiteral("index_colors")).toInt(), 3);
    EXPECT_EQ(store.value(QStringLiteral("angle_step")).toInt(), 10);
    EXPECT_TRUE(store.value(QStringLiteral("orig_thick")).toBool());
}

TEST_F(ColorIndexDialogTest, FewColoursGivePaletteMode)
{
    // Three colours: 12 pixels red, 8 green, 4 blue.
    QImage image(6, 4, QImage::Format_RGB32);
    // Rows 0 and 1 stay red, which gives 12 pixels. Row 2 is green, and row 3 has 4 blue pixels
    // followed by 2 green ones, which makes 8 green in all.
    image.fill(qRgb(200, 0, 0));
    for (int x = 0; x < 6; ++x) {
        image.setPixel(x, 2, qRgb(0, 200, 0));
        image.setPixel(x, 3, x < 4 ? qRgb(0, 0, 200) : qRgb(0, 200, 0));
    }
    IndexScene scene(image);
    ColorIndexDialog dialog(scene.source(), nullptr);
    EXPECT_TRUE(dialog.isPaletteMode());
    auto *colors = child<QSpinBox>(dialog, "colorEdit");
    EXPECT_EQ(colors->value(), 3);
    // In palette mode the picture's own colour count is both the starting value and the limit,
    // since there is no fourth colour to make a copy for.
    EXPECT_EQ(colors->maximum(), 3);
    child<QCheckBox>(dialog, "colouredBox")->setChecked(true);
    const vxGraphics layer = scene.start(dialog);
    ASSERT_TRUE(layer);
    auto *group = layer.as<GraphicsGroupData>();
    ASSERT_EQ(group->childCount(), 3);
    // The copies come in falling order of pixel count: 12, 8, 4.
    const QRgb order[] = {qRgb(200, 0, 0), qRgb(0, 200, 0), qRgb(0, 0, 200)};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const vxGraphics t = groupOf(group->childAt(k))->childAt(0);
        EXPECT_EQ(templ(t)->color, order[k]);
        const QImage mask = PictData::image(linked(t, PropertyIds::ContinuityPict));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                // A mask is black exactly where the source has the copy's colour. Alpha is left
                // out of the comparison on both sides.
                const bool key = (image.pixel(x, y) & 0xffffffu) == (order[k] & 0xffffffu);
                EXPECT_EQ(mask.pixel(x, y) & 0xffffffu, key ? 0u : 0xffffffu) << x << "," << y;
            }
        }
    }
    layer->dispose();
}

// A picture with more colours than the palette list holds is split by brightness, not into 255
// copies that would leave the rest of its colours out.
TEST_F(ColorIndexDialogTest, ManyColoursGiveBrightnessMode)
{
    QImage image(20, 20, QImage::Format_RGB32);
    // The index is spread over red and green, so all 400 pixels differ: i = 300 gives red 44 and
    // green 1. The count below stops at 256, which therefore means more than 255.
    for (int i = 0; i < 400; ++i)
        image.setPixel(i % 20, i / 20, qRgb(i & 0xff, i >> 8, 7));
    EXPECT_EQ(distinctColorsUpTo256(PictData::create(image, 1, 1)), 256);
    IndexScene scene(image);
    ColorIndexDialog dialog(scene.source(), nullptr);
    EXPECT_FALSE(dialog.isPaletteMode());
    EXPECT_EQ(child<QSpinBox>(dialog, "colorEdit")->value(), 9);

    // Exactly 255 colours still fit.
    QImage fits(255, 1, QImage::Format_RGB32);
    for (int x = 0; x < 255; ++x)
        fits.setPixel(x, 0, qRgb(x, 0, 0));
    EXPECT_EQ(distinctColorsUpTo256(PictData::create(fits, 1, 1)), 255);
    IndexScene fitting(fits);
    ColorIndexDialog palette(fitting.source(), nullptr);
    EXPECT_TRUE(palette.isPaletteMode());
    EXPECT_EQ(child<QSpinBox>(palette, "colorEdit")->maximum(), 255);
}

TEST_F(ColorIndexDialogTest, WithoutMeshOrPictureStartIsDisabled)
{
    IndexScene scene(rampPicture());
    // Neither of these is hung under the scene's section, so both are disposed by hand at the end.
    const vxGraphics curl = CurlMeshData::create();
    const vxGraphics noPictureLayer = LrSectionData::create();
    struct Case
    {
        const char *name;
        IndexImageSource source;
    };
    // Each row spoils one condition: a single selection, a mesh of the free kind, an active layer,
    // and a picture to sample.
    const Case cases[] = {
        {"nothing selected", IndexImageSource::find(vxGraphics(), false, scene.section)},
        {"two selected", IndexImageSource::find(scene.mesh, false, scene.section)},
        {"curl mesh", IndexImageSource::find(curl, true, scene.section)},
        {"no layer", IndexImageSource::find(scene.mesh, true, vxGraphics())},
        {"no picture", IndexImageSource::find(scene.mesh, true, noPictureLayer)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.source.ready());
        ColorIndexDialog dialog(c.source, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto *start = child<QPushButton>(dialog, "startButton");
        EXPECT_FALSE(start->isEnabled());
        auto *message = child<QLabel>(dialog, "messageLabel");
        EXPECT_TRUE(message->isVisible());
        EXPECT_FALSE(message->text().isEmpty());
        // Made anew for each case, so that a render caused by this click alone would be counted.
        QSignalSpy render(vEnvironment::instance(), &vEnvironment::startRender);
        EXPECT_FALSE(scene.start(dialog));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(render.count(), 0);
        // The builder refuses an unready source on its own and does not rely on the disabled
        // button.
        EXPECT_FALSE(buildIndexedLayer(c.source, IndexImageOptions()));
        QTest::mouseClick(child<QPushButton>(dialog, "closeButton"), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
    curl->dispose();
    noPictureLayer->dispose();
}

// A plain layer inside the section samples the section's picture.
TEST_F(ColorIndexDialogTest, PlainLayerTakesTheEnclosingSectionsPicture)
{
    IndexScene scene(rampPicture());
    const vxGraphics plain = LrWorkingData::create();
    groupOf(scene.section)->appendChild(plain);
    const IndexImageSource source = IndexImageSource::find(scene.mesh, true, plain);
    ASSERT_TRUE(source.ready());
    // Only the picture comes from the section above. The active layer is still the plain one, so
    // the result would be added there.
    EXPECT_EQ(source.picture, scene.sourcePicture);
    EXPECT_EQ(source.layer, plain);
}

// Without a step of its own the dialog appends the layer to the active layer.
TEST_F(ColorIndexDialogTest, DefaultStepAppendsToTheLayer)
{
    IndexScene scene(rampPicture());
    ColorIndexDialog dialog(scene.source(), nullptr);
    child<QSpinBox>(dialog, "colorEdit")->setValue(2);
    QTest::mouseClick(child<QPushButton>(dialog, "startButton"), Qt::LeftButton);
    // Now the section owns the new layer, next to the original mesh, and the scene's destructor
    // disposes it with the rest.
    auto *section = scene.section.as<GraphicsGroupData>();
    ASSERT_EQ(section->childCount(), 2);
    const vxGraphics layer = section->childAt(1);
    EXPECT_EQ(layer->classId(), 0x01000182u);
    EXPECT_EQ(layer.as<GraphicsGroupData>()->childCount(), 2);
}

} // namespace
