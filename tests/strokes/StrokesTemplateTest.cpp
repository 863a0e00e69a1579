/*
 * Checks strokes templates and the render context directly in memory, without a stream. Most
 * template tests create a TestTemplate, set a few fields and look at what a call changes or leaves
 * alone. The handle from create() keeps the object alive, so the plain references the tests work
 * on are valid only while a handle holds it. One test swaps the canvas of the shared vEnvironment
 * and has to put it back. The context tests cover start values, what a copy shares, and how mask
 * outlines merge.
 */
#include "DocumentCanvas.h"
#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "model/DocumentData.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QPainter>

#include <functional>

namespace {

// Other tests build on these values: the one for copyParameters(), for instance, recognises a
// field that was not copied by its start value, such as smooth_width 2 or null_in_cut 1.
TEST(StrokesTemplate, Defaults)
{
    const vxGraphics handle = TestTemplate::create();
    const StrokesTemplateData &t = *TestTemplate::of(handle);
    EXPECT_FALSE(t.enbl_dotted);
    EXPECT_TRUE(t.enbl_width);
    EXPECT_EQ(t.downlimit, 255);
    EXPECT_EQ(t.multiplier, 1.0);
    EXPECT_EQ(t.base_width, 0.1);
    EXPECT_EQ(t.white_down_limit, 128);
    EXPECT_TRUE(t.edge_global);
    EXPECT_TRUE(t.random_continuity);
    EXPECT_EQ(t.bsrf_smoothness, 2);
    EXPECT_EQ(t.dashes_orientation, 2);
    EXPECT_EQ(t.smooth_width, 2);
    EXPECT_EQ(t.min_length, 0.01);
    EXPECT_EQ(t.drawMode, 1);
    EXPECT_EQ(t.null_in_cut, 1);
    EXPECT_EQ(t.unitRect, QRectF(0, 0, 1, 1));
    EXPECT_EQ(t.length_black, 40.0);
    EXPECT_EQ(t.length_white, 20.0);
    EXPECT_EQ(t.vertexStep, 1);
    EXPECT_TRUE(t.wrinkles_enbl);
    EXPECT_FALSE(t.needsRender()); // generated only once its group invalidates it
    EXPECT_FALSE(t.is_clone_strokes);
    ASSERT_TRUE(t.sourceCurves());
    EXPECT_EQ(t.sourceCurves()->classId(), 0x01000100u);
    EXPECT_EQ(t.sourceCurves().as<GraphicsGroupData>()->childCount(), 0);
    EXPECT_TRUE(t.isLeafInTree());
    EXPECT_EQ(t.progressWeight(), 100);
    EXPECT_EQ(StrokesTemplateData::drawingMode(handle), 1);
}

TEST(StrokesTemplate, SingleWorkspaceDocumentStartsAtTheBaseWidth)
{
    DocumentCanvas canvas;
    canvas.doc = vxGraphics(new DocumentData);
    // instance() is shared by the whole program while canvas is a local. The old link is kept so
    // that it can be put back before canvas goes out of scope; otherwise the environment would be
    // left pointing at a dead object.
    vEnvironment *hub = vEnvironment::instance();
    vGLWidget *const widget = hub->glWidget();
    vCanvasLink *const link = hub->canvasLink();
    hub->setGLWidget(widget, &canvas);

    // The mode counts at the moment a template is created: single keeps its 0.1 after the mode is
    // switched off again, and normal starts at 1.0.
    DocumentData::setSingleWorkspace(canvas.doc, true);
    const vxGraphics single = TestTemplate::create();
    DocumentData::setSingleWorkspace(canvas.doc, false);
    const vxGraphics normal = TestTemplate::create();
    hub->setGLWidget(widget, link);

    EXPECT_EQ(TestTemplate::of(single)->multiplier, 0.1);
    EXPECT_EQ(TestTemplate::of(normal)->multiplier, 1.0);
    EXPECT_EQ(TestTemplate::of(single)->base_width, 0.1);
    canvas.doc->dispose();
}

TEST(StrokesTemplate, CopyParametersCopiesTheEngravingParametersOnly)
{
    const vxGraphics from = TestTemplate::create();
    StrokesTemplateData &s = *TestTemplate::of(from);
    // Where the Defaults test names a start value, the one set here differs from it, for instance
    // 200 against 255 for downlimit, so a field that was not copied would show.
    s.multiplier = 3.0;
    s.base_width = 0.4;
    s.enbl_dotted = true;
    s.color_mode = 2;
    s.color = 0xff00ff00u;
    s.uplimit = 12;
    s.downlimit = 200;
    s.white_max_len = 4.0;
    s.bsrf_front = 3;
    s.null_tails_count = 2.0;
    s.random_continuity = false;
    // Not copied:
    s.width_mode = 2;
    s.smooth_width = 9;
    s.curve_cup = 1;
    s.thick_cup = 1;
    s.null_in_cut = 0;
    s.is_edge = true;
    s.crossed_dir = 3;
    s.continuity_pict = PictData::create(QImage(2, 2, QImage::Format_ARGB32), 1, 1);

    const vxGraphics to = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(to);
    // Settled first, so that the needsRender() check below speaks about copyParameters() alone:
    // copying does not ask for a render.
    t.settle();
    t.copyParameters(from);
    EXPECT_EQ(t.multiplier, 3.0);
    EXPECT_EQ(t.base_width, 0.4);
    EXPECT_TRUE(t.enbl_dotted);
    EXPECT_EQ(t.color_mode, 2);
    EXPECT_EQ(t.color, 0xff00ff00u);
    EXPECT_EQ(t.uplimit, 12);
    EXPECT_EQ(t.downlimit, 200);
    EXPECT_EQ(t.white_max_len, 4.0);
    EXPECT_EQ(t.bsrf_front, 3);
    EXPECT_EQ(t.null_tails_count, 2.0);
    EXPECT_FALSE(t.random_continuity);
    EXPECT_EQ(t.width_mode, 0);
    EXPECT_EQ(t.smooth_width, 2);
    EXPECT_EQ(t.curve_cup, 0);
    EXPECT_EQ(t.thick_cup, 0);
    EXPECT_EQ(t.null_in_cut, 1);
    EXPECT_FALSE(t.is_edge);
    EXPECT_EQ(t.crossed_dir, 0);
    EXPECT_FALSE(t.continuity_pict);
    EXPECT_TRUE(t.levels.isEmpty());
    EXPECT_FALSE(t.needsRender());

    // Anything but a template is ignored.
    const double before = t.multiplier;
    t.copyParameters(GraphicsGroupData::create());
    t.copyParameters(vxGraphics());
    EXPECT_EQ(t.multiplier, before);
}

TEST(StrokesTemplate, UpdateProtocolLeavesTheStrokesAlone)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    const vxGraphics stroke = GraphicsGroupData::create();
    t.append(stroke);
    // Settling comes before the stroke is marked, so the false from update() shows that the
    // stroke's mark did not travel up to its parent.
    t.settle();
    stroke->markChanged();

    EXPECT_FALSE(t.update());
    EXPECT_EQ(t.updateState, quint8(UpdateClean));

    t.markChanged();
    EXPECT_TRUE(t.update());
    EXPECT_EQ(t.updateState, quint8(UpdateUpdated));
    t.postUpdate();
    t.endUpdate();
    EXPECT_EQ(t.updateState, quint8(UpdateClean));
    // The strokes are the render's: the protocol does not walk into them.
    EXPECT_EQ(stroke->updateState, quint8(UpdateChanged));
}

TEST(StrokesTemplate, StrokesAreTheChildrenNotTheBaseCurves)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    const vxGraphics stroke = GraphicsGroupData::create();
    t.sourceCurves().as<GraphicsGroupData>()->append(GraphicsGroupData::create());
    EXPECT_EQ(t.strokesCount(), 0);
    t.append(stroke);
    EXPECT_EQ(t.strokesCount(), 1);
    EXPECT_EQ(t.strokeAt(0), stroke);
    EXPECT_FALSE(t.strokeAt(1));
    EXPECT_FALSE(t.strokeAt(-1));
    EXPECT_EQ(t.strokeAngle(0), 0.0);
    // The index need not belong to an existing stroke: there is only one, yet index 1 has an
    // angle, minus a quarter of pi.
    EXPECT_DOUBLE_EQ(t.strokeAngle(1), -0.7853981633974483);

    t.settle();
    t.clearStrokes();
    EXPECT_EQ(t.strokesCount(), 0);
    // Clearing leaves the single entry 1 in levels rather than an empty list.
    EXPECT_EQ(t.levels, QVector<int>{1});
}

TEST(StrokesTemplate, StrokeColorByMode)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    t.color = 0x80123456u;
    // Modes 0 and 1 give opaque black and white whatever color holds; 2 and 3 give color with its
    // alpha of 0x80 untouched; 4 and -1, outside that range, give 0, which is fully transparent.
    const std::pair<int, quint32> cases[] = {{0, 0xff000000u}, {1, 0xffffffffu}, {2, 0x80123456u},
                                             {3, 0x80123456u}, {4, 0u},          {-1, 0u}};
    for (const auto &c : cases) {
        t.color_mode = c.first;
        EXPECT_EQ(t.strokeColor(), c.second) << c.first;
    }
}

TEST(StrokesTemplate, ConstantWidth)
{
    const vxGraphics handle = TestTemplate::create();
    TestTemplate &t = *TestTemplate::of(handle);
    // With base_width and multiplier equal, the width has no range to move in. A thick_cup of 1,
    // or a multiplier of 1.0 against 0.5, ends that.
    t.base_width = 0.5;
    t.multiplier = 0.5;
    EXPECT_TRUE(t.hasConstantWidth());
    t.thick_cup = 1;
    EXPECT_FALSE(t.hasConstantWidth());
    t.thick_cup = 0;
    t.multiplier = 1.0;
    EXPECT_FALSE(t.hasConstantWidth());

    // The empty placeholder picture gives nothing to vary the width with.
    const vxGraphics group = StrokesGroupData::create();
    const vxGraphics empty = PictData::create(QImage(2, 2, QImage::Format_ARGB32), 1, 1);
    empty->caption = QStringLiteral("__is_empty");
    group.as<StrokesGroupData>()->setSourcePicture(empty);
    // The template gets at the picture through its parent group. The multiplier is still 1.0
    // against 0.5, the pair that has just given false, so the true below can only come from the
    // group and its picture.
    group.as<StrokesGroupData>()->appendChild(handle);
    EXPECT_TRUE(t.hasConstantWidth());
    group->dispose();
}

TEST(StrokesTemplate, StrokesClones)
{
    const vxGraphics source = TestTemplate::create();
    TestTemplate::of(source)->multiplier = 2.5;
    TestTemplate::of(source)->is_edge = true;

    const vxGraphics clone = TestTemplate::of(source)->makeStrokesClone();
    ASSERT_TRUE(clone);
    TestTemplate &c = *TestTemplate::of(clone);
    EXPECT_EQ(c.classId(), TestTemplate::Code);
    EXPECT_TRUE(c.is_clone_strokes);
    EXPECT_EQ(c.sourceStrokes(), source);
    EXPECT_EQ(c.multiplier, 2.5);
    EXPECT_FALSE(c.is_edge);
    EXPECT_TRUE(c.baseDirty);

    // A chain that comes back would never end: refused, nothing changes.
    EXPECT_FALSE(TestTemplate::of(source)->setSourceStrokes(clone));
    EXPECT_FALSE(TestTemplate::of(source)->is_clone_strokes);
    // The shortest loop is a clone that names itself; the attempt before would have made source
    // and clone name each other. Both return false and leave the link as it was.
    EXPECT_FALSE(c.setSourceStrokes(clone));
    EXPECT_EQ(c.sourceStrokes(), source);

    c.setSourceStrokes(vxGraphics());
    EXPECT_FALSE(c.is_clone_strokes);

    c.dispose();
    EXPECT_FALSE(c.sourceStrokes());
}

TEST(StrokesRenderContext, DefaultsAndCopy)
{
    StrokesRenderContext context;
    EXPECT_EQ(context.requestFlags, 47u);
    EXPECT_EQ(context.form, nullptr);
    EXPECT_EQ(context.mask, nullptr);
    EXPECT_FALSE(context.sourcePicture);
    EXPECT_FALSE(context.samplingPicture);
    EXPECT_TRUE(context.pictureTransform.isIdentity());
    EXPECT_TRUE(context.unitSquareTransform.isIdentity());
    EXPECT_TRUE(context.maskCurves.isEmpty());
    EXPECT_EQ(context.intervalMul, 1.0);
    EXPECT_EQ(context.pixelsPerPoint, 1);
    EXPECT_EQ(context.thicknessMul, 1.0);
    EXPECT_EQ(context.rotationMul, 0.0);
    EXPECT_EQ(context.image, nullptr);
    EXPECT_FALSE(context.ignoreMask);
    EXPECT_FALSE(context.gathersOn);
    EXPECT_TRUE(context.templateMaskCurves.isEmpty());
    EXPECT_TRUE(context.wrinkleCurves.isEmpty());

    const vxGraphics picture = PictData::create(QImage(8, 8, QImage::Format_ARGB32), 1, 1);
    const vxGraphics curve = GraphicsGroupData::create();
    MaskData mask;
    context.requestFlags = 1;
    context.mask = &mask;
    context.sourcePicture = picture;
    context.maskCurves.append(curve);
    QImage page(8, 8, QImage::Format_ARGB32);
    page.fill(Qt::white);
    context.image = &page;
    context.rotationMul = 15.0;
    {
        // The pass paints on its image all along; a copy made meanwhile (every free mesh renders
        // on one) must still share it.
        QPainter painter(&page);
        // QImage makes a deep copy when it is copied during painting, so a context that copied the
        // image itself would get its own pixels and miss what the pass paints later.
        const StrokesRenderContext copy(context);
        EXPECT_EQ(copy.requestFlags, 1u);
        EXPECT_EQ(copy.mask, &mask);
        EXPECT_EQ(copy.sourcePicture, picture);
        EXPECT_EQ(copy.maskCurves, context.maskCurves);
        EXPECT_EQ(copy.rotationMul, 15.0);
        // Shared, not copied pixel by pixel.
        ASSERT_NE(copy.image, nullptr);
        // constBits() is used because bits() may detach a shared image and so return another
        // address.
        EXPECT_EQ(copy.image->constBits(), page.constBits());
        // Three holders: picture, context and copy. After the block only the first two are left.
        EXPECT_EQ(picture->ref.loadRelaxed(), 3);
    }
    EXPECT_EQ(picture->ref.loadRelaxed(), 2);
}

TEST(StrokesRenderContext, UniteMaskCurves)
{
    StrokesRenderContext context;
    // This one spans x from 0 to 10 and the curve united with it from 5 to 15, both 10 high, which
    // gives the 15 by 10 outline checked below.
    context.maskCurves.append(CurveData::fromRect(QRectF(0, 0, 10, 10), Qt::black, Qt::black));
    // Overlapping: one outline; apart: two.
    context.uniteMaskCurves({CurveData::fromRect(QRectF(5, 0, 10, 10), Qt::black, Qt::black)});
    ASSERT_EQ(context.maskCurves.size(), 1);
    const vxGraphics united = context.maskCurves.first();
    EXPECT_EQ(GraphFuncData::penColor(united), QColor(Qt::red));
    EXPECT_EQ(united.as<CurveData>()->path().boundingRect(), QRectF(0, 0, 15, 10));
    // Works on the outcome of the call before: 50 lies beyond that outline's right edge at 15, so
    // nothing merges and a second outline is added.
    context.uniteMaskCurves({CurveData::fromRect(QRectF(50, 50, 5, 5), Qt::black, Qt::black)});
    EXPECT_EQ(context.maskCurves.size(), 2);
}

} // namespace
