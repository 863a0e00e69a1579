// A free template with two page-wide S-shaped guides on the render benchmark's A4 page, for each
// generator, exported as EPS: it inks under Ghostscript as our PNG export of the same page does.

#include "tests/templates/EpsAgainstPng.h"

#include "bench/FreeStrokesPage.h"

class FreeStrokesEps : public A4EpsAgainstPng
{
};

TEST_P(FreeStrokesEps, ExportedPageInksLikeThePng)
{
    expectEpsInksLikeThePng(FreeStrokesPage::freeTemplate(GetParam(), FreeStrokesPage::twoGuides()),
                            QStringLiteral("free_%1").arg(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Generators, FreeStrokesEps,
                         ::testing::Values(0, 1, 2, 3, 5),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "type_conv_" + std::to_string(info.param);
                         });
