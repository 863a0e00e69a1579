#include "templates/LinearStrokesTemplateData.h"

#include "strokes/StrokesGroupData.h"
#include "tests/templates/StreamSeedRead.h"

#include <gtest/gtest.h>

// The stream seeds of older strokes groups and linear templates are written by
// scripts/make-stream-fixtures.py, apart from this reader; here they are read with the real kinds.

namespace {

void expectLinearFields(const LinearStrokesTemplateData *t)
{
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->angle, 30.0);
    EXPECT_EQ(t->interval, 4.0);
    EXPECT_EQ(t->vert_disp, 10.0);
    EXPECT_EQ(t->dispersion, 0.5);
    EXPECT_EQ(t->multiplier, 1.25);
    EXPECT_EQ(t->color, 0xff336699u);
    EXPECT_EQ(t->channel_mask, 7u);
    EXPECT_EQ(t->uplimit, 20);
    EXPECT_EQ(t->white_down_limit, 128);
    EXPECT_EQ(t->templateRect(), QRectF(0, 0, 200, 100));
    EXPECT_EQ(t->null_tails_count, 2.0);
    EXPECT_FALSE(t->random_continuity);
}

} // namespace

TEST(LinearStream, OlderStrokesGroupWithTemplatesAndMaskCurves)
{
    SeedRead read("strokes_group_mask.bin");
    ASSERT_TRUE(read.ok);
    const StrokesGroupData *g = StrokesGroupData::fromHandle(read.root);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->childCount(), 2);
    const auto *first = LinearStrokesTemplateData::of(g->childAt(0));
    const auto *second = LinearStrokesTemplateData::of(g->childAt(1));
    expectLinearFields(first);
    expectLinearFields(second);
    // Every block: the rise stored as -2.83 is 1, the limit block sets downlimit.
    EXPECT_DOUBLE_EQ(first->bsrf_rise, 1.0);
    EXPECT_EQ(first->bsrf_smoothness, 3);
    EXPECT_EQ(first->width_mode, 1);
    EXPECT_EQ(first->downlimit, 240);
    // Two blocks: the limits keep the kind's own.
    EXPECT_EQ(second->downlimit, 255);
    EXPECT_EQ(second->width_mode, 0);
    ASSERT_TRUE(g->maskCurvesGroup);
    EXPECT_EQ(g->maskCurvesGroup.as<GraphicsGroupData>()->childCount(), 1);
    EXPECT_TRUE(g->maskDirty);
}

TEST(LinearStream, TemplateOfAnEarlyVersionHasNoSourceCurvesRecord)
{
    SeedRead read("linear_template_104002.bin");
    ASSERT_TRUE(read.ok);
    const auto *t = LinearStrokesTemplateData::of(read.root);
    expectLinearFields(t);
    EXPECT_TRUE(t->baseDirty);
    EXPECT_FALSE(t->enbl_basrelief); // the basrelief block is not in this record
}

TEST(LinearStream, TemplateWhoseSourceCurvesAreItselfFails)
{
    SeedRead read("template_source_is_itself.bin");
    EXPECT_FALSE(read.ok);
}

// Found by the stream fuzz target: a curve whose width function refers back to the curve itself
// held itself and was never freed once the read failed.
TEST(LinearStream, CurveWhoseWidthFunctionIsItselfFailsAndIsFreed)
{
    SeedRead read("curve_width_is_itself.bin");
    EXPECT_FALSE(read.ok);
}

TEST(LinearStream, ParametersNoLineCanUseReadAsTheDefaults)
{
    SeedRead read("linear_template_not_finite.bin");
    ASSERT_TRUE(read.ok);
    const auto *t = LinearStrokesTemplateData::of(read.root);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->angle, 0.0);
    EXPECT_EQ(t->interval, LinearStrokesTemplateData::DefaultInterval);
    EXPECT_EQ(t->vert_disp, 0.0);
    EXPECT_EQ(t->dispersion, 0.0);
}
