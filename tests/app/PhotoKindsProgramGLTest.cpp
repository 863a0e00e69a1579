// The engraving of a photograph in the real program, as a user makes it: the picture on the
// command line opens the new-project wizard, Ok takes the preset the wizard shows as chosen, and
// the pass that follows covers the page with strokes that the canvas shows and the PNG export
// writes.

#include "tests/app/PhotoRoad.h"

#include <gtest/gtest.h>

namespace {

TEST(PhotoKindsProgram, WizardOkEngravesThePhotograph)
{
    const QString missing = PhotoRoad::missing();
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    PhotoRoad road;
    ASSERT_TRUE(road.start()) << road.why.toStdString();
    road.keepPage(QStringLiteral("photo-wizard-ok.png"));
    const double shown = PhotoRoad::inkCoverage(road.grabPage());
    EXPECT_GT(shown, 0.05);
    EXPECT_LT(shown, 0.80);
    const QImage exported = road.exportPng(QStringLiteral("photo-wizard-ok-export.png"));
    ASSERT_FALSE(exported.isNull()) << road.why.toStdString();
    // The page at 150 dpi, give or take the rounding of its millimetres.
    EXPECT_NEAR(exported.width(), PhotoRoad::photographSize().width(), 12);
    const double written = PhotoRoad::inkCoverage(exported);
    EXPECT_GT(written, 0.05);
    EXPECT_LT(written, 0.80);
}

} // namespace
