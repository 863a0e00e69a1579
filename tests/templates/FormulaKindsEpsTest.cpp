// Each kind drawn from a formula on the render benchmark's A4 page, exported as EPS, inks under
// Ghostscript as our PNG export of the same page does.

#include "tests/templates/EpsAgainstPng.h"

#include "bench/FormulaKindsPage.h"

class FormulaKindsEps : public A4EpsAgainstPng
{
};

TEST_P(FormulaKindsEps, ExportedPageInksLikeThePng)
{
    expectEpsInksLikeThePng(FormulaKindsPage::makeTemplate(GetParam()),
                            QString::fromLatin1(FormulaKindsPage::kindName(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FormulaKindsEps,
                         ::testing::Values(FormulaKindsPage::Wave, FormulaKindsPage::Circle,
                                           FormulaKindsPage::Spiral, FormulaKindsPage::RadialFixed,
                                           FormulaKindsPage::RadialAutomatic,
                                           FormulaKindsPage::Peano),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(FormulaKindsPage::kindName(info.param));
                         });
