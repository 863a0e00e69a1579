#include "LinesTemplate.h"

#include "curves/CurveData.h"
#include "model/PictData.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"

#include <gtest/gtest.h>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace ThicknessGreysTestFile {

namespace {

// A picture over (0, 0)-(100, 100) whose grey runs from black at the left to white at the right,
// two pixels per point.
QImage gradient(bool mirrored = false)
{
    QImage image(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int g = (mirrored ? image.width() - 1 - x : x) * 255 / (image.width() - 1);
            image.setPixel(x, y, qRgb(g, (g + y) % 256, 255 - g));
        }
    }
    return image;
}

struct Page
{
    explicit Page(const vxGraphics &picture)
    {
        StrokesGroupData::fromHandle(group)->setSourcePicture(picture);
        StrokesGroupData::fromHandle(group)->appendChild(t);
    }
    ~Page() { group->dispose(); }
    LinesTemplate &owner() { return *LinesTemplate::of(t); }
    void render()
    {
        StrokesRenderContext context;
        context.pixelsPerPoint = 3;
        StrokesGroupData::fromHandle(group)->render(context);
    }
    // The widths of every stroke, one list per stroke.
    QVector<QVector<double>> widths()
    {
        QVector<QVector<double>> all;
        for (const vxGraphics &s : owner().childList()) {
            QVector<double> w;
            for (const CurveNode &node : s.as<CurveData>()->widthFunction().as<CurveData>()->nodes)
                w << node.y;
            all << w;
        }
        return all;
    }

    vxGraphics group = StrokesGroupData::create();
    vxGraphics t = LinesTemplate::create(
        {QLineF(0, 10, 100, 40), QLineF(0, 50, 100, 50), QLineF(20, 0, 80, 100)});
};

// An edit at a later level than the base gives the widths a render from scratch gives, whether
// the pass could take the greys it read before or had to read the picture again.
TEST(ThicknessGreys, EditsGiveTheWidthsOfAFreshRender)
{
    struct Edit
    {
        const char *name;
        int level;
        std::function<void(Page &)> apply;
    };
    const QVector<Edit> edits = {
        {"thickness", Invalidation::ThicknessLevel, [](Page &p) { p.owner().multiplier = 2.5; }},
        {"base width", Invalidation::ThicknessLevel, [](Page &p) { p.owner().base_width = 0.3; }},
        {"width curve", Invalidation::ThicknessLevel, [](Page &p) { p.owner().width_mode = 1; }},
        {"channel inverted", Invalidation::ThicknessLevel,
         [](Page &p) { p.owner().channel_invert = true; }},
        {"pixels", Invalidation::ThicknessLevel,
         [](Page &p) {
             const vxGraphics picture = StrokesGroupData::fromHandle(p.group)->ownSourcePicture();
             PictData::image(picture).fill(qRgb(30, 30, 30));
         }},
        {"picture", Invalidation::ThicknessLevel,
         [](Page &p) {
             StrokesGroupData::fromHandle(p.group)->setSourcePicture(
                 PictData::create(gradient(true), 2.0, 2.0));
         }},
        {"thickness picture", Invalidation::ThicknessLevel,
         [](Page &p) { p.owner().thickness_pict = PictData::create(gradient(true), 2.0, 2.0); }},
        {"continuity", Invalidation::ContinuityLevel, [](Page &p) { p.owner().uplimit = 40; }},
    };
    for (const Edit &edit : edits) {
        Page edited(PictData::create(gradient(), 2.0, 2.0));
        edited.render();
        edit.apply(edited);
        edited.owner().invalidate(edit.level);
        edited.render();

        Page fresh(PictData::create(gradient(), 2.0, 2.0));
        edit.apply(fresh);
        fresh.render();
        EXPECT_EQ(edited.widths(), fresh.widths()) << edit.name;
    }
}

TEST(ThicknessGreys, MovedPictureIsReadAgain)
{
    const vxGraphics picture = PictData::create(gradient(), 2.0, 2.0);
    Page page(picture);
    page.render();
    const QVector<QVector<double>> before = page.widths();
    // The picture slides half its width to the right: the strokes now lie over darker parts.
    picture.as<GraphicsBaseData>()->changeTransform(QTransform::fromTranslate(50, 0));
    page.owner().invalidate(Invalidation::ThicknessLevel);
    page.render();
    EXPECT_NE(page.widths(), before);

    Page fresh(PictData::create(gradient(), 2.0, 2.0));
    StrokesGroupData::fromHandle(fresh.group)
        ->ownSourcePicture()
        .as<GraphicsBaseData>()
        ->changeTransform(QTransform::fromTranslate(50, 0));
    fresh.render();
    EXPECT_EQ(page.widths(), fresh.widths());
}

} // namespace

} // namespace ThicknessGreysTestFile
