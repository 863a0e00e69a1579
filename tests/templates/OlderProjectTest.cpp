#include "curves/CurveData.h"
#include "model/ExportContext.h"
#include "model/GraphicsData.h"
#include "model/MaskGraphGroupData.h"
#include "model/ObjStreamReader.h"
#include "model/OrvexProjectData.h"
#include "model/PictData.h"
#include "strokes/OrvexLayerData.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"
#include "tests/support/InkCompare.h"
#include "tests/support/TestArtifacts.h"
#include "tests/templates/StreamSeedRead.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>

// Projects of the maker's earlier product, written by scripts/make-stream-fixtures.py from the
// record layouts alone and read here with the real kinds. The expected values are the builder's.

namespace {

// The project's own root holds what the older layer left.
const GraphicsGroupData *rootGroup(const SeedRead &read)
{
    return groupOf(read.root);
}

StrokesGroupData *strokesGroup(const SeedRead &read, int index)
{
    return StrokesGroupData::fromHandle(rootGroup(read)->childAt(index));
}

// Fields of the builder's template with every optional block.
void expectFullRecord(const LinearStrokesTemplateData *t)
{
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->enbl_dotted);
    EXPECT_FALSE(t->enbl_width);
    EXPECT_EQ(t->color_mode, 2);
    EXPECT_EQ(t->channel_mask, 5u);
    EXPECT_TRUE(t->channel_invert);
    EXPECT_EQ(t->channel_mode, 2);
    EXPECT_EQ(t->color, 0xff123456u); // the older product kept no alpha
    EXPECT_EQ(t->uplimit, 3);
    EXPECT_FALSE(t->invert_cont);
    EXPECT_TRUE(t->invert_wdth);
    EXPECT_TRUE(t->invert_dotted);
    EXPECT_EQ(t->multiplier, 1.5);
    EXPECT_TRUE(t->static_stroke);
    EXPECT_EQ(t->null_in_cut, 0);
    EXPECT_EQ(t->base_width, 0.25);
    EXPECT_EQ(t->black_max_len, 6.0);
    EXPECT_EQ(t->black_min_constlen, 1.5);
    EXPECT_EQ(t->white_max_len, 4.0);
    EXPECT_EQ(t->white_min_const_len, 0.75);
    EXPECT_EQ(t->white_down_limit, 40);
    EXPECT_EQ(t->templateRect(), QRectF(0, 0, 60, 40));
    EXPECT_EQ(t->null_tails_count, 3.0);
    EXPECT_FALSE(t->random_continuity);
    EXPECT_TRUE(t->enbl_basrelief);
    EXPECT_DOUBLE_EQ(t->bsrf_rise, 2.0); // stored as the rise times -2.83
    EXPECT_EQ(t->bsrf_smoothness, 6);
    EXPECT_EQ(t->bsrf_random, 0.5);
    EXPECT_EQ(t->width_mode, 2);
    EXPECT_EQ(t->bsrf_front, 1);
    EXPECT_EQ(t->smooth_width, 8);
    EXPECT_EQ(t->min_length, 0.5);
    EXPECT_EQ(t->downlimit, 250);
    EXPECT_EQ(t->angle, 35.0);
    EXPECT_EQ(t->interval, 3.5);
    EXPECT_EQ(t->vert_disp, 20.0);
    EXPECT_EQ(t->dispersion, 0.25);
    // Neither source curves nor strokes came with the record: generated at the next render.
    EXPECT_TRUE(t->baseDirty);
}

struct MaskExpectation
{
    bool joined;
    bool invert;
    bool enabled;
};

void expectLayerMask(const StrokesGroupData *g, const vxGraphics &picture, const vxGraphics &curves,
                     const MaskExpectation &e)
{
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->ownSourcePicture(), picture);
    EXPECT_EQ(g->maskCurvesGroup, curves);
    EXPECT_TRUE(g->maskMap.isNull());
    EXPECT_TRUE(g->maskDirty);
    EXPECT_EQ(g->joined_mask, e.joined);
    EXPECT_EQ(g->invert_mask, e.invert);
    EXPECT_EQ(g->maskFillColor, e.invert ? 0xffffffffu : 0xff000000u);
    EXPECT_EQ(g->tolerance, 7);
    EXPECT_FALSE(g->is_transparent);
    EXPECT_EQ(g->transsparency, 30);
    EXPECT_EQ(g->mask_enabled, e.enabled);
}

void expectDissolvedLayer(const SeedRead &read, const MaskExpectation &e)
{
    ASSERT_TRUE(read.ok);
    ASSERT_NE(dynamic_cast<OrvexProjectData *>(read.root.data()), nullptr);
    const GraphicsGroupData *root = rootGroup(read);
    // The layer's children stand in its place, in their order; the layer is gone.
    ASSERT_EQ(root->childCount(), 3);
    QStringList captions;
    for (const vxGraphics &child : root->childList()) {
        captions << child->caption;
        EXPECT_EQ(child.as<GraphicsBaseData>()->parent(), read.root);
        EXPECT_EQ(dynamic_cast<OrvexLayerData *>(child.data()), nullptr);
    }
    EXPECT_EQ(captions, QStringList({"first", "notes", "second"}));

    const StrokesGroupData *first = strokesGroup(read, 0);
    const StrokesGroupData *second = strokesGroup(read, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const vxGraphics picture = first->ownSourcePicture();
    ASSERT_TRUE(isPictData(picture));
    EXPECT_EQ(PictData::image(picture).size(), QSize(60, 40));
    const vxGraphics curves = first->maskCurvesGroup;
    ASSERT_NE(dynamic_cast<MaskGraphGroupData *>(curves.data()), nullptr);
    expectLayerMask(first, picture, curves, e);
    expectLayerMask(second, picture, curves, e);
    // The plain group is no strokes group and keeps nothing of the layer.
    EXPECT_EQ(strokesGroup(read, 1), nullptr);

    // The open mask curve, whose last node repeats the first, is closed with three nodes.
    ASSERT_EQ(groupOf(curves)->childCount(), 1);
    const auto *curve = dynamic_cast<CurveData *>(groupOf(curves)->childAt(0).data());
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->closed);
    EXPECT_EQ(curve->nodes.size(), 3);

    ASSERT_EQ(first->childCount(), 2);
    expectFullRecord(LinearStrokesTemplateData::of(first->childAt(0)));
    expectFullRecord(LinearStrokesTemplateData::of(second->childAt(0)));
    const auto *twoBlocks = LinearStrokesTemplateData::of(first->childAt(1));
    ASSERT_NE(twoBlocks, nullptr);
    EXPECT_EQ(twoBlocks->color, 0xff00ff00u);
    EXPECT_EQ(twoBlocks->angle, -20.0);
    EXPECT_EQ(twoBlocks->interval, 5.0);
    EXPECT_FALSE(twoBlocks->enbl_basrelief);
    EXPECT_DOUBLE_EQ(twoBlocks->bsrf_rise, 1.0);
    // The third block is missing: the kind keeps its own values there.
    EXPECT_EQ(twoBlocks->downlimit, 255);
    EXPECT_EQ(twoBlocks->width_mode, 0);
}

} // namespace

TEST(OlderProject, LayerDissolvesAndItsGroupsCarryItsMaskSettings)
{
    SeedRead read("older_project_104005.bin");
    EXPECT_EQ(read.version, 104005);
    // This version's own flags: joined off; the mask group's boolean 4 inverts the mask.
    expectDissolvedLayer(read, {false, true, true});
}

TEST(OlderProject, VersionWithoutLayerFlagsKeepsMasksJoined)
{
    SeedRead read("older_project_104004.bin");
    EXPECT_EQ(read.version, 104004);
    expectDissolvedLayer(read, {true, false, false});
}

TEST(OlderProject, PageRendersAndExports)
{
    SeedRead read("older_project_104005.bin");
    ASSERT_TRUE(read.ok);
    for (int index : {0, 2}) {
        StrokesGroupData *g = strokesGroup(read, index);
        ASSERT_NE(g, nullptr);
        StrokesRenderContext context;
        context.pixelsPerPoint = 2.0;
        g->render(context);
        for (const vxGraphics &templ : g->childList()) {
            const auto *t = StrokesTemplateData::fromHandle(templ);
            EXPECT_GT(t->childCount(), 10) << templ->caption.toStdString();
            EXPECT_FALSE(t->baseDirty);
        }
    }

    const QString png =
        testArtifactPath(QStringLiteral("templates"), QStringLiteral("older_project.png"));
    QFile::remove(png);
    const QRectF page(0, 0, 80, 60);
    const ExportContext context(ExportContext::PNG, false, 144, page);
    ASSERT_TRUE(read.root.as<GraphicsBaseData>()->exportImage(png, context));
    const QImage image = QImageReader(png).read();
    ASSERT_EQ(image.size(), QSize(160, 120));
    // Strokes lie over the templates' rectangle (0, 0, 60, 40) and nowhere else.
    EXPECT_GT(inkShareIn(image, QRect(0, 0, 120, 80)), 0.02);
    EXPECT_EQ(inkShareIn(image, QRect(124, 0, 36, 120)), 0.0);
    EXPECT_EQ(inkShareIn(image, QRect(0, 84, 160, 36)), 0.0);
}

TEST(OlderProject, MaskValuesBeyondTheirRangeAreHeldToIt)
{
    SeedRead read("older_layer_wild_mask_values.bin");
    ASSERT_TRUE(read.ok);
    for (int index : {0, 2}) {
        const StrokesGroupData *g = strokesGroup(read, index);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->tolerance, 1000);
        EXPECT_EQ(g->transsparency, 0);
    }
}

// A layer whose mask is no group, or is the layer itself, fails the read and leaves nothing
// behind (the destructor of the read checks that every object made was freed).
TEST(OlderProject, LayerWithUnusableMaskFailsCleanly)
{
    for (const char *name : {"older_layer_mask_is_picture.bin", "older_layer_mask_is_itself.bin"}) {
        SeedRead read(name);
        EXPECT_FALSE(read.ok) << name;
    }
}
