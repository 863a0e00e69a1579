/*
 * Checks how applyColor sets the pen and fill of finished strokes from the template's colour mode
 * and colour, and when it marks a stroke as changed. Each test resets the update state to clean
 * before the run it judges, because a mark left from earlier would hide whether that run touched
 * the stroke.
 */
#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "strokes/StrokesRenderContext.h"

#include <gtest/gtest.h>

// The file's own names: it is compiled in one unit with others whose helpers share them.
namespace ColorPassTestFile {

namespace {

vxGraphics stroke()
{
    return CurveData::fromTwoPoints(QPointF(0, 0), QPointF(10, 0), QColor(10, 20, 30, 40));
}

TEST(ColorPass, ColoursFollowTheMode)
{
    struct Case
    {
        int mode;
        quint32 color;
        QColor pen;
        QColor brush;
    };
    // Has to equal the colour given in stroke(), as modes 3, 5 and -1 are expected to leave both
    // pen and fill at it.
    const QColor before(10, 20, 30, 40);
    const Case cases[] = {
        {0, 0x80ff0000u, QColor(0, 0, 0, 0), QColor(0, 0, 0, 255)},
        {1, 0x80ff0000u, QColor(0, 0, 0, 0), QColor(255, 255, 255, 255)},
        // Half-transparent red fills opaque red: the alpha byte of the colour is not used.
        {2, 0x80ff0000u, QColor(0, 0, 0, 255), QColor(255, 0, 0, 255)},
        {2, 0x00123456u, QColor(0, 0, 0, 255), QColor(0x12, 0x34, 0x56, 255)},
        {3, 0xff00ff00u, before, before},
        {5, 0xff00ff00u, before, before},
        {-1, 0xff00ff00u, before, before},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const vxGraphics owner = TestTemplate::create();
        StrokesTemplateData &t = *owner.as<StrokesTemplateData>();
        t.color_mode = c.mode;
        t.color = c.color;
        const QVector<vxGraphics> strokes{stroke(), stroke()};
        for (const vxGraphics &s : strokes)
            s->updateState = UpdateClean;
        StrokesRenderContext context;
        t.applyColor(context, strokes);
        for (const vxGraphics &s : strokes) {
            EXPECT_EQ(GraphFuncData::penColor(s).rgba(), c.pen.rgba());
            EXPECT_EQ(GraphFuncData::brushColor(s).rgba(), c.brush.rgba());
            // Comparing the pen alone is enough here: in each case pen and fill either both differ
            // from the starting colour or both keep it.
            EXPECT_EQ(s->updateState == UpdateChanged, c.pen != before);
        }
    }
}

TEST(ColorPass, SecondRunChangesNothing)
{
    const vxGraphics owner = TestTemplate::create();
    StrokesTemplateData &t = *owner.as<StrokesTemplateData>();
    t.color_mode = 2;
    t.color = 0x80ff0000u;
    // The empty handle at the end must be passed over without disturbing the two real strokes.
    const QVector<vxGraphics> strokes{stroke(), stroke(), vxGraphics()};
    StrokesRenderContext context;
    t.applyColor(context, strokes);
    // The first run marked the strokes, so the state is cleared to make the second run's effect
    // visible.
    strokes.at(0)->updateState = UpdateClean;
    strokes.at(1)->updateState = UpdateClean;
    t.applyColor(context, strokes);
    EXPECT_EQ(strokes.at(0)->updateState, UpdateClean);
    EXPECT_EQ(strokes.at(1)->updateState, UpdateClean);
    EXPECT_EQ(GraphFuncData::brushColor(strokes.at(1)).rgba(), 0xffff0000u);

    // Only the colour that differs is a change: same pen, other fill.
    t.color = 0xff0000ffu;
    t.applyColor(context, strokes);
    EXPECT_EQ(strokes.at(0)->updateState, UpdateChanged);
    EXPECT_EQ(GraphFuncData::penColor(strokes.at(0)).rgba(), 0xff000000u);
    EXPECT_EQ(GraphFuncData::brushColor(strokes.at(0)).rgba(), 0xff0000ffu);
}

} // namespace

} // namespace ColorPassTestFile
