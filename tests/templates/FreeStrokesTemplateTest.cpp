/*
 * Tests the template made from drawn curves, from its properties, XML and curve list to the
 * strokes that each generator value of `type_conv` lays out. The generator tests make a template
 * with makeFree, run it through Generation on a square of 100 points, and measure the resulting
 * curves with helpers such as pointsOf and sortedMeanYs. Since the square is 100 points wide, a
 * unit coordinate of 0.3 reads as 30 points in the expectations. Objects are collected in one
 * shared list, madeTrees, which the fixture disposes of and empties after each test.
 */
#include "FormulaKindsFixture.h"

#include "curves/CurveSegments.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassIds.h"
#include "model/ObjectFactory.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "project/DocumentKinds.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/FreeStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <gtest/gtest.h>

#include <QDomDocument>

#include <algorithm>
#include <cmath>

namespace {

using Free = FreeStrokesTemplateData;
// A side of 100 points keeps the sums readable: guides at 0.3 and 0.583 lie 28.3 points apart,
// exactly ten default intervals of 2.83.
const QRectF Mesh100(0, 0, 100, 100);

// Spaces the nodes evenly from a to b, both included: five points over 0 to 1 give 0, 0.25, 0.5,
// 0.75 and 1. `points` has to be at least 2, as 1 would divide zero by zero; onePoint makes the
// single-node curve.
vxGraphics line(QPointF a, QPointF b, int points = 2)
{
    QVector<QPointF> nodes;
    for (int i = 0; i < points; ++i)
        nodes.append(a + (b - a) * (double(i) / (points - 1)));
    return CurveData::fromPoints(nodes, false, Qt::black, QColor(0, 0, 0, 0));
}

// The degenerate input: a curve of one node, which the template's curve list has to refuse.
vxGraphics onePoint(QPointF a)
{
    return CurveData::fromPoints({a}, false, Qt::black, QColor(0, 0, 0, 0));
}

// Templates and meshes the tests make: their strokes and edges hold them by parent links, so
// each test takes them apart when it ends.
QVector<vxGraphics> &madeTrees()
{
    static QVector<vxGraphics> trees;
    return trees;
}

// The curves go in through addTemplateCurves, so its filter applies and the template may hold
// fewer than were passed. The template is listed for disposal here, and callers must not list it
// again.
vxGraphics makeFree(int typeConv, const QVector<vxGraphics> &curves = {})
{
    const vxGraphics t = FreeCurveStrokesTemplateData::create();
    madeTrees().append(t);
    Free::of(t)->type_conv = typeConv;
    Free::of(t)->addTemplateCurves(curves);
    return t;
}

// Runs a template's generator on a square form of 100 points; the curves stay in the unit
// square, as the generators leave them for the map onto the form.
struct Generation
{
    // `mesh` has its initializer at its declaration, so it exists before this body runs.
    // `context.form` points at this object's own `form`; a copied Generation would still point
    // into the one it was copied from.
    Generation()
    {
        madeTrees().append(mesh);
        form.copyFrom(*FreeMeshData::formCalculator(mesh));
        context.form = &form;
        QPolygonF unit;
        unit << QPointF(0, 0) << QPointF(1, 0) << QPointF(1, 1) << QPointF(0, 1);
        QPolygonF page;
        // quadToQuad pairs corners by position, so both polygons run in the same order: top left,
        // top right, bottom right, bottom left. With that, page point (50, 50) maps to (0.5, 0.5);
        // another order would turn or mirror the result.
        page << Mesh100.topLeft() << Mesh100.topRight() << Mesh100.bottomRight()
             << Mesh100.bottomLeft();
        QTransform::quadToQuad(page, unit, context.unitSquareTransform);
    }
    // The generated curves in points.
    QVector<vxGraphics> run(const vxGraphics &t)
    {
        // Calls generate and not generateBase, so the map onto the form is left out. The curves
        // come back in unit coordinates, and it is pointsOf that multiplies them by 100.
        Free::of(t)->generate(context);
        return groupOf(Free::of(t)->sourceCurves())->childList();
    }
    // The form of a free mesh over the square, as the mesh hands its copy to a render.
    vxGraphics mesh = FreeMeshData::create(Mesh100);
    FormCalculator form;
    StrokesRenderContext context;
};

// The on-curve nodes (stretches cut out of a curve carry Bezier control nodes too).
QVector<QPointF> pointsOf(const vxGraphics &curve, double scale = 100.0)
{
    // Callers pass a scale of 1.0 for curves that are not in unit coordinates, such as width
    // profiles or a band already placed on its mesh.
    QVector<QPointF> out;
    for (const CurveNode &n : curve.as<CurveData>()->nodes)
        if (n.onCurve())
            out.append(n.point() * scale);
    return out;
}

// A plain mean over the nodes, not weighted by length. For a level line it is the line's height
// however the nodes are spread. A curve without on-curve nodes would give zero over zero.
double meanY(const vxGraphics &curve)
{
    const QVector<QPointF> p = pointsOf(curve);
    double sum = 0.0;
    for (const QPointF &q : p)
        sum += q.y();
    return sum / p.size();
}

// Sorting frees the spacing checks from the order in which a generator emits its strokes.
QVector<double> sortedMeanYs(const QVector<vxGraphics> &curves)
{
    QVector<double> ys;
    for (const vxGraphics &c : curves)
        ys.append(meanY(c));
    std::sort(ys.begin(), ys.end());
    return ys;
}

// Looks at control nodes as well as on-curve ones. An empty list passes, so tests that also need
// strokes have to check the count themselves.
bool allFinite(const QVector<vxGraphics> &curves)
{
    for (const vxGraphics &c : curves)
        for (const CurveNode &n : c.as<CurveData>()->nodes)
            if (!std::isfinite(n.x) || !std::isfinite(n.y))
                return false;
    return true;
}

// Appends the element to `doc` as its root. A QDomDocument takes only one root element, which is
// why each call in a test gets a document of its own.
QDomElement written(const vxGraphics &object, QDomDocument &doc, XmlIoContext *context = nullptr)
{
    QDomElement e;
    writeGraphicsObject(object, e, QStringLiteral("FreeCurveStrokesTmpl"), doc, context);
    doc.appendChild(e);
    return e;
}

vxGraphics readBack(const QDomElement &e)
{
    XmlIoContext context;
    const vxGraphics back = readGraphicsObject(e, &context);
    // Only a successful read is listed, because TearDown calls dispose on each entry without
    // testing it.
    if (back)
        madeTrees().append(back);
    return back;
}

class FreeTemplate : public ::testing::Test
{
protected:
    // The kinds are registered before each test body, which then makes them through the factory
    // and the XML reader.
    void SetUp() override { registerDocumentKinds(); }
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so a test that leaves early still has its trees taken
        // apart. Clearing the list afterwards keeps the next test from disposing of them a second
        // time.
        for (const vxGraphics &tree : qAsConst(madeTrees()))
            tree->dispose();
        madeTrees().clear();
    }
};

} // namespace

// The object --------------------------------------------------------------------------------------

TEST_F(FreeTemplate, FactoryMakesTheKindWithItsDefaults)
{
    const vxGraphics made = createGraphicsObject(ClassIds::FreeCurveTemplate);
    ASSERT_TRUE(Free::isFreeCurveTemplate(made));
    const Free &t = *Free::of(made);
    EXPECT_EQ(typeNameOf(made), QStringLiteral("FreeCurveStrokesTmpl"));
    EXPECT_EQ(t.caption, QStringLiteral("Drawing"));
    EXPECT_EQ(t.passMask, 0x3e);
    EXPECT_EQ(t.null_in_cut, 1);
    EXPECT_EQ(t.interval, 2.83);
    EXPECT_EQ(t.smoothness, 5);
    EXPECT_EQ(t.parameterSignature(), 2408303156ull);
    ASSERT_TRUE(groupOf(t.templateCurves()));
    // A new template already has its curve group, empty but not null, so callers can count
    // children without a null check.
    EXPECT_EQ(groupOf(t.templateCurves())->childCount(), 0);
    EXPECT_FALSE(Free::isFreeCurveTemplate(LinearStrokesTemplateData::create()));
}

TEST_F(FreeTemplate, PropertyListFollowsTheGeneratorAndTheCloneFlag)
{
    // The ids shared with the plain strokes template come first. Cutting off that many leaves the
    // template's own ids, and the rows below stay valid if the shared part grows.
    const int base = StrokesTemplateData().propertyIds().size();
    struct Case
    {
        int typeConv;
        bool clone;
        QList<int> own;
    };
    // The own ids depend on two things. The generator picks the parameters it uses, and a clone
    // keeps at most one of them: 0x11000003 for generators 1 and 5, 0x1100001b for 2 and none for
    // 0. A value that is no generator, 9 here, still lists the first id so that another can be
    // chosen.
    const QList<Case> cases = {
        {0, false, {0x11000053, 0x11000001}},
        {0, true, {}},
        {1, false, {0x11000053, 0x11000001, 0x11000054, 0x1100000f, 0x11000105, 0x11000003}},
        {1, true, {0x11000003}},
        {2, false, {0x11000053, 0x11000001, 0x1100001b, 0x11000018, 0x11000054}},
        {2, true, {0x1100001b}},
        {4, false, {0x11000053, 0x11000001, 0x11000003}},
        {5, true, {0x11000003}},
        {9, false, {0x11000053}},
    };
    for (const Case &c : cases) {
        const vxGraphics t = makeFree(c.typeConv);
        Free::of(t)->is_clone_strokes = c.clone;
        EXPECT_EQ(Free::of(t)->propertyIds().mid(base), c.own) << c.typeConv << " " << c.clone;
    }
}

TEST_F(FreeTemplate, SettersInvalidateOnlyOnChangeAndRefuseNoSpacing)
{
    const vxGraphics h = makeFree(1);
    Free &t = *Free::of(h);
    // Making the template may leave the flag set, so it is lowered first; otherwise the checks for
    // an unchanged value could not tell anything.
    t.baseDirty = false;
    // The panel shows 1 mm and writes 1 back: nothing changed.
    t.setDoubleProperty(Free::IntervalId, t.doubleProperty(Free::IntervalId, 0));
    EXPECT_FALSE(t.baseDirty);
    // Refused values leave both the interval and the dirty flag as they were, so a rejected edit
    // costs no new generation.
    for (double bad : {0.0, -1.0, formulakinds::notANumber, formulakinds::inf}) {
        t.setDoubleProperty(Free::IntervalId, bad);
        EXPECT_EQ(t.interval, 2.83);
    }
    EXPECT_FALSE(t.baseDirty);
    t.setDoubleProperty(Free::IntervalId, 0.5);
    // The property is in millimetres and the field in points, at 2.83 points to the millimetre:
    // 0.5 * 2.83 = 1.415.
    EXPECT_DOUBLE_EQ(t.interval, 1.415);
    EXPECT_TRUE(t.baseDirty);
    t.setDoubleProperty(Free::SmoothnessId, 7.9);
    // A fraction is cut off, not rounded: 7.9 becomes 7.
    EXPECT_EQ(t.smoothness, 7);
    t.setDoubleProperty(Free::AveraningId, 1e12);
    // Too large a window is clamped to the maximum, unlike a bad interval, which is ignored.
    EXPECT_EQ(t.averaning_, Free::MaxWindow);
    t.setIntProperty(Free::TypeConvId, 2);
    EXPECT_EQ(t.intProperty(Free::TypeConvId, -1), 2);
}

TEST_F(FreeTemplate, XmlKeepsEveryFieldAndTheCurvesOnlyWhenThereAreAny)
{
    const vxGraphics empty = makeFree(1);
    QDomDocument doc;
    const QDomElement e = written(empty, doc);
    EXPECT_TRUE(e.firstChildElement(QStringLiteral("TemplateCurves")).isNull());
    const vxGraphics emptyBack = readBack(e);
    ASSERT_TRUE(Free::isFreeCurveTemplate(emptyBack));
    // The missing element must still read back as an empty group and not as a null one.
    EXPECT_EQ(groupOf(Free::of(emptyBack)->templateCurves())->childCount(), 0);

    const vxGraphics full = makeFree(2, {line({0, 0}, {1, 1}, 3), line({0, 1}, {1, 0})});
    // Each field gets a value other than its default, because a field lost on the way would
    // otherwise read back as the default and go unnoticed.
    Free &f = *Free::of(full);
    f.averaning_ = 3;
    f.interval = 4.5;
    f.parity = 2;
    f.vert_disp = 25;
    f.is_expand_curves = true;
    f.smoothness = 6;
    f.shear = 12.5;
    f.is_imported = true;
    f.setDynamicProperty("__strokes_mask", true);
    QDomDocument doc2;
    const QDomElement e2 = written(full, doc2);
    // The dynamic property loses its leading underscores in the file: "__strokes_mask" is stored
    // as the attribute strokes_mask with the value "1".
    EXPECT_EQ(e2.attribute("strokes_mask"), QStringLiteral("1"));
    EXPECT_FALSE(e2.firstChildElement(QStringLiteral("TemplateCurves")).isNull());
    const vxGraphics back = readBack(e2);
    ASSERT_TRUE(Free::isFreeCurveTemplate(back));
    const Free &b = *Free::of(back);
    EXPECT_EQ(b.averaning_, 3);
    EXPECT_EQ(b.interval, 4.5);
    EXPECT_EQ(b.parity, 2);
    EXPECT_EQ(b.vert_disp, 25);
    EXPECT_EQ(b.type_conv, 2);
    EXPECT_TRUE(b.is_expand_curves);
    EXPECT_TRUE(b.is_imported);
    EXPECT_EQ(b.smoothness, 6);
    // Written as a double and read as one: the fraction survives.
    EXPECT_EQ(b.shear, 12.5);
    EXPECT_TRUE(b.dynamicProperty("__strokes_mask").toBool());
    const QVector<vxGraphics> curves = b.templateCurveList();
    ASSERT_EQ(curves.size(), 2);
    EXPECT_EQ(curves[0].as<CurveData>()->nodeCount(), 3);
    for (const vxGraphics &c : curves)
        EXPECT_EQ(c.as<GraphicsBaseData>()->parent(), back);

    // With the template-curves option off (copies through the clipboard) none are written.
    QDomDocument doc3;
    XmlIoContext off;
    off.writeTemplateCurves = 0;
    EXPECT_TRUE(written(full, doc3, &off).firstChildElement("TemplateCurves").isNull());
    // cloneViaXml leaves the curves out as well, so code that needs them in a copy has to add them
    // itself.
    EXPECT_EQ(Free::of(cloneViaXml(full))->templateCurveList().size(), 0);
}

TEST_F(FreeTemplate, FileSpacingOfNothingReadsAsTheDefault)
{
    QDomDocument doc;
    QDomElement e = written(makeFree(1), doc);
    for (const char *bad : {"0", "-3", "nan"}) {
        // The same element is reused, each setAttribute replacing the value before. The field
        // setter is not what is tested here: the reader has to reject zero, negative and
        // non-numeric spacing on its own.
        e.setAttribute("interval", bad);
        EXPECT_EQ(Free::of(readBack(e))->interval, 2.83) << bad;
    }
}

TEST_F(FreeTemplate, AddingCurvesSkipsOnlyTheDegenerateOneAndInvalidatesOnce)
{
    const vxGraphics h = makeFree(0);
    Free &t = *Free::of(h);
    t.baseDirty = false;
    const vxGraphics a = line({0, 0}, {1, 0});
    const vxGraphics b = line({0, 1}, {1, 1});
    const vxGraphics c = onePoint({0.5, 0.5});
    const vxGraphics d = line({0, 0.5}, {1, 0.5});
    t.addTemplateCurves({a, b, c, d});
    // The one-node curve is left out without ending the loop, so the line after it is still added
    // and the order of the others is kept.
    EXPECT_EQ(t.templateCurveList(), (QVector<vxGraphics>{a, b, d}));
    EXPECT_TRUE(t.baseDirty);
    EXPECT_EQ(d.as<GraphicsBaseData>()->parent(), h);

    // A group holding two one-node curves in a row loses both.
    const vxGraphics group = GraphicsGroupData::create(
        {line({0, 0}, {1, 0}), onePoint({0, 0}), onePoint({1, 1}), line({0, 1}, {1, 1})});
    // Two bad curves side by side catch a loop that removes by index and then steps past the
    // neighbour which moved into the freed place.
    t.setTemplateCurvesGroup(group);
    EXPECT_EQ(t.templateCurveList().size(), 2);

    t.addTemplateCurve(onePoint({0, 0}));
    EXPECT_EQ(t.templateCurveList().size(), 2);
    t.addTemplateCurve(line({0, 0}, {1, 1}));
    // line() draws with a black pen, so the red shows that addTemplateCurve recolours the curve it
    // is given.
    EXPECT_EQ(t.templateCurveList().last().as<CurveData>()->penColor(), QColor(Qt::red));
    t.clearTemplateCurves();
    EXPECT_TRUE(t.templateCurveList().isEmpty());
}

TEST_F(FreeTemplate, ChainPutsTheMiddleCurveBetweenTheOuterOnes)
{
    const vxGraphics top = line({0, 0.1}, {1, 0.1});
    const vxGraphics bottom = line({0, 0.9}, {1, 0.9});
    const vxGraphics middle = line({0, 0.5}, {1, 0.5});
    // The middle curve is last in the list, so the order has to come from where the curves lie and
    // not from when they were added.
    QVector<vxGraphics> list{top, bottom, middle};
    Free::orderCurvesChain(list);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[1], middle);
    EXPECT_TRUE((list[0] == top && list[2] == bottom) || (list[0] == bottom && list[2] == top));

    QVector<vxGraphics> five{line({0, 0.0}, {1, 0}), line({0, 0.4}, {1, 0.4}),
                             line({0, 0.2}, {1, 0.2}), line({0, 0.8}, {1, 0.8}),
                             line({0, 0.6}, {1, 0.6})};
    Free::orderCurvesChain(five);
    QVector<double> ys;
    for (const vxGraphics &c : five)
        ys.append(c.as<CurveData>()->nodes.first().y);
    // A chain from one outer curve to the other, either way round.
    if (ys.first() > ys.last())
        std::reverse(ys.begin(), ys.end());
    // Exact comparison works because the curves are only reordered. Each first node is a + (b - a)
    // * 0, which is the literal height itself.
    EXPECT_EQ(ys, (QVector<double>{0.0, 0.2, 0.4, 0.6, 0.8}));
}

TEST_F(FreeTemplate, StrokeMaskIsTheBandBetweenTheFirstAndLastCurves)
{
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 200, 100));
    madeTrees().append(mesh);
    const vxGraphics h = makeFree(1, {line({0.1, 0.2}, {0.9, 0.2}, 3)});
    Free &t = *Free::of(h);
    // Curves alone make no mask; the dynamic property has to be set first.
    EXPECT_TRUE(t.strokeMaskCurves().isEmpty());
    t.setDynamicProperty("__strokes_mask", true);
    // No mesh to place it on: nothing rather than a band in the wrong place.
    EXPECT_TRUE(t.strokeMaskCurves().isEmpty());
    FreeMeshData::fromHandle(mesh)->appendChild(h);
    GraphicsBaseData::setParent(h, mesh);
    const QList<vxGraphics> band = t.strokeMaskCurves();
    ASSERT_EQ(band.size(), 1);
    const QVector<QPointF> p = pointsOf(band.first(), 1.0);
    ASSERT_EQ(p.size(), 6);
    // On the mesh of 200 by 100 the unit nodes 0.1, 0.5 and 0.9 at height 0.2 become x = 20, 100
    // and 180 at y = 20. With a single curve the first and the last are the same one, so the
    // outline runs back along it and then forward again: six nodes and no height.
    const QVector<QPointF> expected{{180, 20}, {100, 20}, {20, 20}, {20, 20}, {100, 20}, {180, 20}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(p[i].x(), expected[i].x(), 1e-6) << i;
        EXPECT_NEAR(p[i].y(), expected[i].y(), 1e-6) << i;
    }
    t.clearTemplateCurves();
    EXPECT_TRUE(t.strokeMaskCurves().isEmpty());
}

TEST_F(FreeTemplate, StrokesCloneUsesTheSourceCurvesWithItsOwnShift)
{
    Generation g;
    const vxGraphics source =
        makeFree(1, {line({0.1, 0.3}, {0.9, 0.3}), line({0.1, 0.583}, {0.9, 0.583})});
    Free::of(source)->interval = 2.83;
    const vxGraphics clone = makeFree(3);
    Free &c = *Free::of(clone);
    // The interval of 10 and generator 3 are decoys: running the clone has to replace them with
    // the source's 2.83 and 1, while the shift and the parity stay the clone's own.
    c.interval = 10.0;
    c.vert_disp = 50;
    c.parity = 1;
    ASSERT_TRUE(c.setSourceStrokes(source));
    c.is_clone_strokes = true;
    const QVector<vxGraphics> strokes = g.run(clone);
    EXPECT_EQ(c.interval, 2.83);
    EXPECT_EQ(c.type_conv, 1);
    EXPECT_EQ(c.vert_disp, 50);
    EXPECT_EQ(c.parity, 1);
    // The clone answers the very group of its source, not a copy of it, so a change to that group
    // is seen through both templates.
    EXPECT_EQ(c.templateCurves(), Free::of(source)->templateCurves());
    // The source's morph with the clone's half-interval shift.
    EXPECT_EQ(strokes.size(), 10);
}

TEST_F(FreeTemplate, UnknownGeneratorLeavesNoCurves)
{
    Generation g;
    // run() reads the group without a null check, so even an unknown generator has to leave an
    // empty group behind.
    EXPECT_TRUE(g.run(makeFree(7, {line({0, 0.5}, {1, 0.5})})).isEmpty());
}

// Curves as strokes -------------------------------------------------------------------------------

TEST_F(FreeTemplate, EachCurveBecomesOneStrokeAndKeepHoldsTheCount)
{
    Generation g;
    const vxGraphics h = makeFree(0, {line({0, 0.2}, {1, 0.2}), line({0, 0.5}, {1, 0.5}, 5)});
    // A value other than the default shows that the stroke takes over this field along with the
    // nodes.
    Free::of(h)->templateCurveList()[1].as<CurveData>()->allocation_t = 0.25;
    const QVector<vxGraphics> strokes = g.run(h);
    ASSERT_EQ(strokes.size(), 2);
    EXPECT_EQ(strokes[0].as<CurveData>()->nodeCount(), 2);
    EXPECT_EQ(strokes[1].as<CurveData>()->allocation_t, 0.25);
    // The stroke is an object of its own, so what is done to it later does not reach the drawn
    // curve.
    EXPECT_NE(strokes[0], Free::of(h)->templateCurveList()[0]);

    Free::of(h)->addTemplateCurve(line({0, 0.8}, {1, 0.8}));
    Free::of(h)->buildStrokesFromCurves(true);
    // With the argument true the third curve adds no stroke, and the two handles are the same as
    // before: existing strokes are kept, not made again.
    EXPECT_EQ(groupOf(Free::of(h)->sourceCurves())->childList(), strokes);
}

// Morph
// ---------------------------------------------------------------------------------------------

TEST_F(FreeTemplate, MorphLaysStrokesOneIntervalApartBetweenTheGuides)
{
    // `first` is the distance of the first stroke from the upper guide, in points.
    struct Case
    {
        double vertDisp;
        int count;
        double first;
    };
    // The shift is a percentage of the interval. At 0 the strokes run from 30 to 58.3 with both
    // guides included: 28.3 / 2.83 + 1 = 11. At 50 they start at 31.415, the tenth lies at 56.885,
    // and an eleventh at 59.715 would be past the lower guide.
    for (const Case &c : {Case{0, 11, 0.0}, Case{50, 10, 1.415}}) {
        Generation g;
        const vxGraphics h =
            makeFree(1, {line({0.1, 0.3}, {0.9, 0.3}, 4), line({0.1, 0.583}, {0.9, 0.583}, 4)});
        Free::of(h)->vert_disp = c.vertDisp;
        const QVector<double> ys = sortedMeanYs(g.run(h));
        ASSERT_EQ(ys.size(), c.count) << c.vertDisp;
        for (int k = 0; k < ys.size(); ++k)
            EXPECT_NEAR(ys[k], 30.0 + c.first + 2.83 * k, 0.02) << c.vertDisp << " " << k;
    }
}

TEST_F(FreeTemplate, MorphNeedsTwoGuidesAndSurvivesBadGuidesAndSpacing)
{
    Generation g;
    EXPECT_TRUE(g.run(makeFree(1, {line({0.1, 0.3}, {0.9, 0.3})})).isEmpty());
    const vxGraphics expanded = makeFree(1, {line({0.1, 0.3}, {0.9, 0.3})});
    // Expanding does not help this generator: one guide still gives nothing, whereas generator 2
    // does get lines from one guide with the same flag.
    Free::of(expanded)->is_expand_curves = true;
    EXPECT_TRUE(g.run(expanded).isEmpty());

    // A guide of no length, two guides on the same place, a shift far before the first guide
    // and no spacing at all: finite strokes or none, never a hang.
    const vxGraphics h =
        makeFree(1, {line({0.5, 0.1}, {0.5, 0.1}), line({0.1, 0.3}, {0.9, 0.3}),
                     line({0.1, 0.3}, {0.9, 0.3}), line({0.1, 0.583}, {0.9, 0.583})});
    Free::of(h)->vert_disp = -350;
    // Written straight to the field, since the property setter would refuse it. The generator has
    // to cope with a zero that did not come through the setter.
    Free::of(h)->interval = 0.0;
    const QVector<vxGraphics> strokes = g.run(h);
    EXPECT_TRUE(allFinite(strokes));
    Free::of(h)->vert_disp = 0;
    // The interval is still 0 here. Eleven strokes is the count for the default 2.83, so zero
    // spacing is taken as the default, and neither the guide without length nor the doubled one
    // adds a stroke.
    EXPECT_EQ(g.run(h).size(), 11);
}

TEST(FreeTemplateMovingAverage, SmoothsWithAWindowHalfTheValuesAtMost)
{
    // Works in place. A window of 2 gives (0 + 3) / 2 = 1.5 at inner values, where a window of
    // three would give 2 at w[2] and 1 at w[3]. The first value stays as it was.
    QVector<QPointF> w{{0, 0}, {3, 0}, {0, 0}, {3, 0}, {0, 0}, {3, 0}};
    movingAverage(w, 2);
    EXPECT_EQ(w[0], QPointF(0, 0));
    EXPECT_EQ(w[2], QPointF(1.5, 0));
    EXPECT_EQ(w[3], QPointF(1.5, 0));
}

// Flow
// ----------------------------------------------------------------------------------------------

namespace {

// Runs generator 2 with the default interval, so tests vary only the parity and the guides.
QVector<vxGraphics> flowOf(int parity, const QVector<vxGraphics> &guides)
{
    static Generation g;
    const vxGraphics h = makeFree(2, guides);
    Free::of(h)->parity = parity;
    return g.run(h);
}

QVector<vxGraphics> parallelGuides()
{
    // 80 points long: nine rungs, 28.3 points apart: ten intervals.
    return {line({0.1, 0.3}, {0.9, 0.3}), line({0.1, 0.583}, {0.9, 0.583})};
}

} // namespace

TEST_F(FreeTemplate, FlowBetweenParallelGuidesRunsElevenLinesWithoutTails)
{
    const QVector<vxGraphics> lines = flowOf(0, parallelGuides());
    // Ten intervals between the guides make eleven lines, the outer two lying on the guides
    // themselves.
    ASSERT_EQ(lines.size(), 11);
    const QVector<double> ys = sortedMeanYs(lines);
    for (int k = 0; k < 11; ++k)
        EXPECT_NEAR(ys[k], 30.0 + 2.83 * k, 0.01) << k;
    for (const vxGraphics &l : lines) {
        const QVector<QPointF> p = pointsOf(l);
        EXPECT_EQ(p.size(), 91);
        EXPECT_NEAR(p.first().x(), 10.0, 1e-6);
        EXPECT_NEAR(p.last().x(), 90.0, 1e-6);
        // Full width all along: the profile is flat.
        const vxGraphics profile = GraphFuncData::widthProfile(l);
        ASSERT_TRUE(profile);
        // A profile's y is the share of the full width at that place, so 1 throughout means that
        // the line neither swells nor tapers.
        for (const QPointF &w : pointsOf(profile, 1.0))
            EXPECT_NEAR(w.y(), 1.0, 1e-9);
    }
}

TEST_F(FreeTemplate, FlowParityKeepsAlternateLines)
{
    for (int parity : {1, 2}) {
        const QVector<double> ys = sortedMeanYs(flowOf(parity, parallelGuides()));
        // Lines count from 0 at the upper guide. Parity 1 keeps 1, 3, 5, 7 and 9, five lines from
        // 32.83; parity 2 keeps 0 to 10 in steps of two, six lines from 30. Either way neighbours
        // are two intervals, 5.66 points, apart.
        ASSERT_EQ(ys.size(), parity == 1 ? 5 : 6);
        const double first = parity == 1 ? 32.83 : 30.0;
        for (int k = 0; k < ys.size(); ++k)
            EXPECT_NEAR(ys[k], first + 5.66 * k, 0.02) << parity << " " << k;
    }
}

TEST_F(FreeTemplate, FlowStartsNewLinesWithTailsWhereTheGuidesPartAndEndsThemWhereTheyMeet)
{
    // Apart from 10 to 40 points across 80 points.
    const QVector<vxGraphics> parting =
        flowOf(0, {line({0.1, 0.3}, {0.9, 0.2}), line({0.1, 0.4}, {0.9, 0.6})});
    int tailed = 0;
    int fullTails = 0;
    for (const vxGraphics &l : parting) {
        const vxGraphics profile = GraphFuncData::widthProfile(l);
        ASSERT_TRUE(profile);
        const QVector<QPointF> w = pointsOf(profile, 1.0);
        // A line that begins below full width was started partway, where the gap had grown enough
        // for it.
        if (w.first().y() < 1.0) {
            ++tailed;
            // A line that starts at rung 2 or later has the whole tail of 1.4 rungs.
            fullTails += std::abs(w.first().y() - 1.0 / 15.0) < 1e-9 ? 1 : 0;
        }
    }
    EXPECT_GT(tailed, 5);
    EXPECT_GT(fullTails, 3);
    // The gap grows from 10 to 40 points, about 3.5 to 14.1 intervals, so more lines are needed at
    // the wide end than at the narrow one.
    EXPECT_GT(parting.size(), 11);

    // The reverse case: the gap shrinks from 40 points to 10, so most lines have to stop on the
    // way and taper at their last node.
    const QVector<vxGraphics> meeting =
        flowOf(0, {line({0.1, 0.2}, {0.9, 0.3}), line({0.1, 0.6}, {0.9, 0.4})});
    int ended = 0;
    for (const vxGraphics &l : meeting) {
        const QVector<QPointF> w = pointsOf(GraphFuncData::widthProfile(l), 1.0);
        for (const QPointF &s : w)
            EXPECT_GE(s.y(), 0.0);
        if (w.last().y() < 0.9)
            ++ended;
    }
    EXPECT_GT(ended, 5);
}

TEST_F(FreeTemplate, FlowWidthProfilesSurviveTheMapOntoTheForm)
{
    Generation g;
    const vxGraphics h = makeFree(2, {line({0.1, 0.3}, {0.9, 0.2}), line({0.1, 0.4}, {0.9, 0.6})});
    // generateBase includes the map onto the form that run() leaves out. Curves changed by that
    // step must keep the width profile attached to them.
    Free::of(h)->generateBase(g.context);
    int profiled = 0;
    for (const vxGraphics &c : groupOf(Free::of(h)->sourceCurves())->childList())
        profiled += GraphFuncData::widthProfile(c) ? 1 : 0;
    EXPECT_EQ(profiled, groupOf(Free::of(h)->sourceCurves())->childCount());
    // Without this, the equality above would also hold for an empty group.
    EXPECT_GT(profiled, 0);
}

TEST_F(FreeTemplate, FlowWithOneGuideNeedsTheOuterGuides)
{
    EXPECT_TRUE(flowOf(0, {line({0.1, 0.5}, {0.9, 0.5})}).isEmpty());
    Generation g;
    const vxGraphics h = makeFree(2, {line({0.4, 0.5}, {0.6, 0.5})});
    // With the flag set, one guide is enough, even this short one that spans only the middle fifth
    // of the form.
    Free::of(h)->is_expand_curves = true;
    EXPECT_FALSE(g.run(h).isEmpty());
}

// Contours
// ------------------------------------------------------------------------------------------

namespace {

// Contours around a 1-point segment at the middle of the form; distances of each curve's nodes
// from the middle, in points.
struct Rings
{
    // Runs the generator once and reduces each curve to its sorted node distances, so that shape
    // and spacing can be judged without knowing where a curve starts or which way it turns.
    Rings(int typeConv, double vertDisp = 0.0)
    {
        Generation g;
        // From 0.495 to 0.505 is one point long and centred on (50, 50), small enough for the
        // contours to look like those of a dot.
        const vxGraphics h = makeFree(typeConv, {line({0.495, 0.5}, {0.505, 0.5})});
        Free::of(h)->vert_disp = vertDisp;
        curves = g.run(h);
        for (const vxGraphics &c : curves) {
            QVector<double> r;
            for (const QPointF &p : pointsOf(c))
                r.append(QLineF(QPointF(50, 50), p).length());
            // After sorting, the first entry is the nearest node and the last the farthest, which
            // the ratios below rely on.
            std::sort(r.begin(), r.end());
            radii.append(r);
        }
        // Orders the rings from the inside out by their farthest node. From here on radii[i] no
        // longer belongs to curves[i], so the two must not be indexed together.
        std::sort(
            radii.begin(), radii.end(),
            [](const QVector<double> &a, const QVector<double> &b) { return a.last() < b.last(); });
    }
    // Tells the shapes apart: a square's corner lies √2 times as far out as the middle of its
    // side, a regular hexagon's about 1.155 times, and a circle gives 1.
    double ratio(int k) const { return radii[k].last() / radii[k].first(); }
    // Farthest over nearest node of the longest curve whose nearest node lies near `level`
    // points out: the ring of that level, whatever fragments of other levels were traced apart.
    double ratioNear(double level) const
    {
        int best = -1;
        for (int i = 0; i < radii.size(); ++i) {
            // The 1.5 is a little over half of the 2.8 points between rings, so the neighbours of
            // the wanted level stay out. Among the remaining curves the one with the most nodes
            // wins.
            if (std::abs(radii[i].first() - level) < 1.5 &&
                (best < 0 || radii[i].size() > radii[best].size()))
                best = i;
        }
        // No match gives 0, which fails the lower bounds in the test instead of indexing with -1.
        return best < 0 ? 0.0 : ratio(best);
    }
    QVector<vxGraphics> curves;
    QVector<QVector<double>> radii;
};

} // namespace

TEST_F(FreeTemplate, ContoursAroundADotAreSquaresHexagonsOrCircles)
{
    const Rings squares(3);
    ASSERT_EQ(squares.curves.size(), 18);
    // Ring k (k ≥ 1) lies k intervals out: its nearest point is 2.8 k points from the middle.
    for (int k = 3; k < 18; k += 4)
        EXPECT_NEAR(squares.radii[k].first(), 2.8 * k, 0.6) << k;
    EXPECT_NEAR(squares.ratio(10), std::sqrt(2.0), 0.08);

    const Rings hexagons(4);
    ASSERT_GE(hexagons.curves.size(), 10);
    EXPECT_GT(hexagons.ratioNear(8 * 2.8), 1.08);
    // The window from 1.08 to 1.35 holds the hexagon's 1.155 and shuts out both the circle's 1 and
    // the square's 1.414.
    EXPECT_LT(hexagons.ratioNear(8 * 2.8), 1.35);

    const Rings circles(5);
    ASSERT_GE(circles.curves.size(), 10);
    // A farthest over nearest ratio cannot be under 1, so this bound is there to catch the 0 that
    // ratioNear returns when it finds no ring.
    EXPECT_GT(circles.ratioNear(8 * 2.8), 0.99);
    EXPECT_LT(circles.ratioNear(8 * 2.8), 1.06);
}

TEST_F(FreeTemplate, HalfAnIntervalOfShiftMovesEveryRingHalfAnIntervalOut)
{
    const Rings plain(3);
    const Rings shifted(3, 50);
    // The loop reads shifted rings 0 to 13 and plain rings 1 to 14, so the count is asserted
    // before indexing.
    ASSERT_GE(shifted.curves.size(), 17);
    // Without the shift the segment itself is the first line; with it the first ring is at half
    // an interval.
    for (int k = 1; k < 15; ++k)
        EXPECT_NEAR(shifted.radii[k - 1].first() - plain.radii[k].first(), -1.4, 0.3) << k;
}

TEST_F(FreeTemplate, ContourSpacingUnderAPixelGivesNothing)
{
    Generation g;
    const vxGraphics h = makeFree(3, {line({0.4, 0.5}, {0.6, 0.5})});
    // Set directly on the field: the value is positive and finite, so it is the contour generator
    // that has to give up on spacing finer than its raster.
    Free::of(h)->interval = 0.05;
    EXPECT_TRUE(g.run(h).isEmpty());
    // Curves outside the form leave the raster white: no lines at all.
    const vxGraphics outside = makeFree(3, {line({3.0, 3.0}, {3.5, 3.0})});
    // The curve lies at 300 to 350 points, well off the 100 point square, and no contour may be
    // invented for it.
    EXPECT_TRUE(g.run(outside).isEmpty());
}

// Bad input
// ------------------------------------------------------------------------------------------

TEST_F(FreeTemplate, HostileCurvesGiveBoundedFiniteStrokesForEveryGenerator)
{
    // A curve with a node that is no number, one far longer than any page, one of many nodes and
    // many short ones.
    QVector<QPointF> dense;
    // 200000 nodes along 80 points, swinging one point up and down, which tests the cost per node
    // and not the geometry.
    for (int i = 0; i < 200000; ++i)
        dense.append(QPointF(0.1 + 0.8 * i / 199999.0, 0.5 + 0.01 * std::sin(i * 0.01)));
    QVector<vxGraphics> hostile{line({0.1, 0.2}, {formulakinds::notANumber, 0.3}),
                                line({0.0, 0.7}, {1e10, 0.7}),
                                CurveData::fromPoints(dense, false, Qt::red, QColor(0, 0, 0, 0))};
    // 2000 upright segments, each one point tall, 0.01 points apart between x = 30 and 50, which
    // tests the cost per curve.
    for (int i = 0; i < 2000; ++i)
        hostile.append(line({0.3 + i * 1e-4, 0.4}, {0.3 + i * 1e-4, 0.41}));
    for (int typeConv : {0, 1, 2, 3, 4, 5}) {
        Generation g;
        QVector<vxGraphics> copies;
        // The template becomes the parent of the curves it is given and is disposed of with them,
        // so each generator gets clones and the originals stay intact for the next turn.
        for (const vxGraphics &c : hostile)
            copies.append(c.as<CurveData>()->clone());
        const vxGraphics h = makeFree(typeConv, copies);
        // Turns on the outer guides as well, so their construction also meets the extreme curves.
        Free::of(h)->is_expand_curves = true;
        const QVector<vxGraphics> strokes = g.run(h);
        EXPECT_TRUE(allFinite(strokes)) << typeConv;
        qint64 nodes = 0;
        for (const vxGraphics &s : strokes)
            nodes += s.as<CurveData>()->nodeCount();
        // A generous ceiling, not an expected count: it fails when a length of 1e10 is turned into
        // nodes at the normal spacing.
        EXPECT_LT(nodes, 60000000) << typeConv;
    }
}
