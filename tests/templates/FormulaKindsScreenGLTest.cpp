// Each kind drawn from a formula on the render benchmark's A4 page, rendered by the render
// thread and drawn by the canvas, against a QPainter painting of the same mesh.

#include "tests/templates/ScreenAgainstPainter.h"

#include "bench/FormulaKindsPage.h"

class FormulaKindsScreen : public ::testing::TestWithParam<int>
{
};

TEST_P(FormulaKindsScreen, PassDrawsWhatThePainterPaints)
{
    ScreenAgainstPainter::expectCanvasDrawsWhatThePainterPaints(
        FormulaKindsPage::makeTemplate(GetParam()),
        QStringLiteral("formula_") + QString::fromLatin1(FormulaKindsPage::kindName(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FormulaKindsScreen,
                         ::testing::Values(FormulaKindsPage::Wave, FormulaKindsPage::Circle,
                                           FormulaKindsPage::Spiral, FormulaKindsPage::RadialFixed,
                                           FormulaKindsPage::RadialAutomatic,
                                           FormulaKindsPage::Peano),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::string(FormulaKindsPage::kindName(info.param));
                         });
