// A free template with two page-wide S-shaped guides on the render benchmark's A4 page, for each
// generator, rendered by the render thread and drawn by the canvas, against a QPainter painting
// of the same mesh.

#include "tests/templates/ScreenAgainstPainter.h"

#include "bench/FreeStrokesPage.h"

class FreeStrokesScreen : public ::testing::TestWithParam<int>
{
};

TEST_P(FreeStrokesScreen, PassDrawsWhatThePainterPaints)
{
    // The drawn curves alone are two lines: they ink less of the view than the generators.
    ScreenAgainstPainter::expectCanvasDrawsWhatThePainterPaints(
        FreeStrokesPage::freeTemplate(GetParam(), FreeStrokesPage::twoGuides()),
        QStringLiteral("free_%1").arg(GetParam()), GetParam() == 0 ? 1000 : -1);
}

INSTANTIATE_TEST_SUITE_P(Generators, FreeStrokesScreen,
                         ::testing::Values(0, 1, 2, 3, 5),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "type_conv_" + std::to_string(info.param);
                         });
