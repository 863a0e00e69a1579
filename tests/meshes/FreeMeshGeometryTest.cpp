/*
 * Tests how a free mesh keeps its edge curves, child templates and cached state in step when it is
 * transformed, edited or prepared for rendering. Transforms are worked into the curves, so the
 * mesh's own transform returns to identity. Validation carries a moved edge over to the edges
 * crossing it and marks dependent state as outdated. prepareRender then copies the caller's
 * context and fills the copy with the form, grid lines, wrinkles and gathers. Tests that look at
 * flags call settle first, so that what they see comes from the step under test.
 */
#include "../strokes/TestTemplate.h"

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

FreeMeshData *meshOf(const vxGraphics &handle)
{
    return FreeMeshData::fromHandle(handle);
}

CurveData *curve(const vxGraphics &handle)
{
    return handle.as<CurveData>();
}

// Compares x and y separately, so the tolerance describes a square around the point and not a
// circle.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// Brings the mesh to a quiet state. Validation comes first because it may itself raise flags or
// call the templates; what it leaves behind is cleared afterwards, so that a later check sees the
// effect of the next step alone.
void settle(const vxGraphics &mesh)
{
    validateObjects({mesh});
    for (const vxGraphics &child : meshOf(mesh)->childList())
        TestTemplate::of(child)->settle();
    meshOf(mesh)->gathersDirty = false;
    mesh->updateState = UpdateClean;
}

TEST(FreeMeshGeometryTest, SetTransformMovesTheGeometryNotTheObject)
{
    struct Case
    {
        QTransform transform;
        bool clearsStrips;
    };
    const Case cases[] = {
        {QTransform::fromTranslate(10, -5), false},
        {QTransform().rotate(30), true},
        {QTransform::fromScale(2, 3), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.transform.type());
        const vxGraphics handle = FreeMeshData::create(QRectF(0, 0, 100, 50));
        FreeMeshData *mesh = meshOf(handle);
        const vxGraphics tmpl = TestTemplate::create();
        mesh->appendChild(tmpl);
        FreeMeshData::setCenter(handle, QPointF(50, 25));
        // A marker entry: whether it survives shows if the transform cleared the totals. A
        // translation must keep it, while a rotation or a scaling must drop it.
        mesh->stripTotals.insert(7, 3);
        settle(handle);

        mesh->setTransform(c.transform);
        EXPECT_TRUE(mesh->transform().isIdentity());
        // Node 1 of the last row is the corner at (100, 50). Translating by (10, -5) takes it to
        // (110, 45) and the centre from (50, 25) to (60, 20).
        EXPECT_TRUE(
            near(curve(mesh->rowEdges[1])->nodes[1].point(), c.transform.map(QPointF(100, 50))));
        EXPECT_TRUE(near(mesh->centerPoint(), c.transform.map(QPointF(50, 25))));
        // Unlike the mesh, the template takes the transform on itself, because its geometry is not
        // rewritten here.
        EXPECT_EQ(tmpl.as<GraphicsBaseData>()->transform(), c.transform);
        EXPECT_TRUE(TestTemplate::of(tmpl)->levels.contains(1));
        EXPECT_EQ(mesh->stripTotals.isEmpty(), c.clearsStrips);
        EXPECT_TRUE(mesh->gathersDirty);
        EXPECT_EQ(mesh->updateState, UpdateChanged);
        handle->dispose();
    }

    // Identity on an identity mesh: nothing at all.
    const vxGraphics handle = FreeMeshData::create();
    FreeMeshData *mesh = meshOf(handle);
    settle(handle);
    // An identity transform must leave both flags down; otherwise a call that changes nothing
    // would cost a new render.
    mesh->setTransform(QTransform());
    EXPECT_EQ(mesh->updateState, UpdateClean);
    EXPECT_FALSE(mesh->gathersDirty);
    handle->dispose();
}

TEST(FreeMeshGeometryTest, UpdateMakesCrossingEdgesFollowAMovedEdge)
{
    const vxGraphics handle = FreeMeshData::create(QRectF(0, 0, 100, 100));
    FreeMeshData *mesh = meshOf(handle);
    const vxGraphics tmpl = TestTemplate::create();
    mesh->appendChild(tmpl);
    settle(handle);

    // Drag the end of the last row edge; the last column's end follows it.
    CurveData *lastRow = curve(mesh->rowEdges[1]);
    // Moving the node changes one curve. The crossing column follows during validation, after the
    // curve has been marked as changed.
    lastRow->moveNode(1, QPointF(120, 130));
    lastRow->markChanged();
    validateObjects({handle});
    EXPECT_TRUE(near(curve(mesh->columnEdges[1])->nodes.last().point(), QPointF(120, 130)));
    EXPECT_TRUE(TestTemplate::of(tmpl)->levels.contains(1));
    EXPECT_TRUE(mesh->gathersDirty);
    // The corner at (100, 100) was pulled out to (120, 130) and the edges stay straight, so the
    // bounds grow to exactly that point.
    EXPECT_EQ(mesh->boundingRect(), QRectF(0, 0, 120, 130));
    EXPECT_TRUE(near(mesh->map(1, 1), QPointF(120, 130)));
    EXPECT_EQ(mesh->formRect(), QRectF(0, 0, 120, 130));
    handle->dispose();
}

TEST(FreeMeshGeometryTest, UnitSquareTransformsMapTheCorners)
{
    const vxGraphics handle = FreeMeshData::create(QRectF(10, 20, 100, 50));
    FreeMeshData *mesh = meshOf(handle);
    QTransform from;
    ASSERT_TRUE(mesh->fromUnitSquareTransform(from));
    // The corner (1, 1) maps to (10 + 100, 20 + 50) = (110, 70). In the other direction (60, 45)
    // gives ((60 - 10) / 100, (45 - 20) / 50) = (0.5, 0.5).
    EXPECT_TRUE(near(from.map(QPointF(1, 1)), QPointF(110, 70)));
    EXPECT_TRUE(near(mesh->toUnitSquareTransform().map(QPointF(60, 45)), QPointF(0.5, 0.5)));
    handle->dispose();
}

TEST(FreeMeshGeometryTest, PrepareRenderFillsACopyOfTheContext)
{
    const vxGraphics handle = FreeMeshData::create(QRectF(0, 0, 100, 50));
    FreeMeshData *mesh = meshOf(handle);
    mesh->insertRowEdgeUnder(0);
    const vxGraphics wrinkle =
        CurveData::fromPoints({{0, 0}, {30, 0}, {30, 40}}, false, Qt::black, Qt::transparent);
    wrinkle->setProperty(1001, QStringLiteral("first"));
    mesh->addWrinkle(wrinkle);
    validateObjects({handle});

    StrokesRenderContext context;
    context.requestFlags = 9;
    // A curve already in the caller's context. It must not turn up in the prepared copy, which is
    // to hold the mesh's single wrinkle and nothing else.
    context.wrinkleCurves.append(CurveData::create());
    MeshRenderPreparation prepared;
    mesh->prepareRender(context, prepared);

    const StrokesRenderContext &k = prepared.context;
    EXPECT_EQ(k.requestFlags, 9u);
    // The caller's context stays as it was, so it can be used again for another mesh.
    EXPECT_EQ(context.form, nullptr);
    // The context points into the preparation that holds it, so the preparation has to outlive any
    // use of that context.
    ASSERT_EQ(k.form, &prepared.form);
    EXPECT_EQ(prepared.form.rowEdges, mesh->rowEdges); // the same curve objects
    EXPECT_TRUE(near(k.form->map(1, 1), QPointF(100, 50)));
    EXPECT_TRUE(near(k.form->map(0, 0.5), QPointF(0, 25)));
    EXPECT_EQ(prepared.formBounds, QRectF(0, 0, 100, 50));
    EXPECT_TRUE(near(k.unitSquareTransform.map(QPointF(100, 50)), QPointF(1, 1)));
    // The two outer row edges give no grid line, leaving the inserted one. It lies at y 25 of 50,
    // hence 0.5 in the unit square.
    ASSERT_EQ(k.gridLines.size(), 1);
    EXPECT_DOUBLE_EQ(k.gridLines[0].minY, 0.5);

    ASSERT_EQ(k.wrinkleCurves.size(), 1);
    const vxGraphics resampled = k.wrinkleCurves[0];
    EXPECT_NE(resampled, wrinkle);
    // The wrinkle has two segments of ten steps each, plus the end point: 21 nodes.
    EXPECT_EQ(curve(resampled)->nodes.size(), 2 * 10 + 1);
    // The resampled curve is a new object, so properties must be carried over to it. One that was
    // never set reads as an empty string.
    EXPECT_EQ(resampled->property(1001, QVariant()).toString(), QStringLiteral("first"));
    EXPECT_EQ(resampled->property(1002, QVariant()).toString(), QString());
    EXPECT_FALSE(k.gathersOn);
    handle->dispose();
}

TEST(FreeMeshGeometryTest, PrepareRenderKeepsAPendingMove)
{
    const vxGraphics handle = FreeMeshData::create(QRectF(0, 0, 100, 50));
    FreeMeshData *mesh = meshOf(handle);
    validateObjects({handle});
    mesh->translate(15, 5); // stored on the object, as a frame drag leaves it

    StrokesRenderContext context;
    MeshRenderPreparation prepared;
    mesh->prepareRender(context, prepared);
    EXPECT_TRUE(mesh->transform().isIdentity());
    // The pending move has been worked into the curves: the first corner goes from (0, 0) to (15,
    // 5) and the last from (100, 50) to (115, 55).
    EXPECT_TRUE(near(curve(mesh->rowEdges[0])->nodes[0].point(), QPointF(15, 5)));
    EXPECT_TRUE(near(prepared.form.map(1, 1), QPointF(115, 55)));
    handle->dispose();
}

TEST(FreeMeshGeometryTest, PrepareRenderHandsOverGathersOnlyWhenEnabled)
{
    const vxGraphics handle = FreeMeshData::create();
    FreeMeshData *mesh = meshOf(handle);
    GatherLists lists;
    lists.frontPolygons.append(QPolygonF({{0, 0}, {1, 0}, {1, 1}}));
    lists.backPolygons.append(QPolygonF({{0, 0}, {0, 1}, {1, 1}}));
    mesh->setGathers(lists);
    // The disabled pass comes first on the same mesh, so the second pass also shows that the
    // stored lists were withheld and not thrown away.
    for (bool enabled : {false, true}) {
        mesh->z_mask_enbl = enabled;
        StrokesRenderContext context;
        MeshRenderPreparation prepared;
        mesh->prepareRender(context, prepared);
        EXPECT_EQ(prepared.context.gathersOn, enabled);
        EXPECT_EQ(prepared.context.frontGatherPolygons.size(), enabled ? 1 : 0);
        EXPECT_EQ(prepared.context.backGatherPolygons.size(), enabled ? 1 : 0);
        if (enabled) {
            EXPECT_EQ(prepared.context.frontGatherPolygons[0], lists.frontPolygons[0]);
        }
    }
    handle->dispose();
}

} // namespace
