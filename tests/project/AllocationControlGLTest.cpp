// Allocation markers on a shown canvas at zoom 2: where they sit, how a drag moves them along
// the curve and what it leaves behind; and the handler putting them on free-curve templates
// that place strokes at their curves' allocation points.

#include "../canvas/InputFixture.h"
#include "FreeCurveTestKind.h"

#include "canvas/HandToolData.h"
#include "curves/CurveData.h"
#include "project/AllocationControlData.h"
#include "project/CurveControlData.h"
#include "project/vProjectHandler.h"

#include <QSignalSpy>
#include <QUndoStack>

namespace {

constexpr int MarkerControl = int(AbstractToolData::AllocationControl);

TestFreeCurveTemplate *kindOf(const vxGraphics &templ)
{
    return dynamic_cast<TestFreeCurveTemplate *>(templ.data());
}

// A form over (20, 20, 100, 60) whose template places strokes at the allocation points; its
// curve runs from (30, 50) through (50, 50) to (110, 50) in the document, so half its length
// lies at (70, 50).
struct MarkerPage : InputCanvas
{
    MarkerPage()
    {
        FreeCurveTestKind::install();
        installCurveControls();
        handler = std::make_unique<vProjectHandler>(canvas.get());
        form = FreeMeshData::create(QRectF(20, 20, 100, 60));
        templ = FreeCurveTestKind::templateWithCurves({{{0.1, 0.5}, {0.3, 0.5}, {0.9, 0.5}}});
        kindOf(templ)->typeConv = 1;
        curve = FreeCurveTemplate::curves(templ).first();
        {
            DocumentGuard::Hold hold;
            form.as<GraphicsBaseData>()->appendChild(templ);
            model.as<GraphicsBaseData>()->appendChild(form);
        }
        canvas->validateObjects();
    }
    ~MarkerPage() { canvas->clearControls(); }

    QList<TGraphicsBase> markers() const { return canvas->controlsOfType(MarkerControl); }
    AllocationControlData *marker() const
    {
        const QList<TGraphicsBase> list = markers();
        return list.isEmpty() ? nullptr : AllocationControlData::of(list.first());
    }

    std::unique_ptr<vProjectHandler> handler;
    vxGraphics form;
    vxGraphics templ;
    vxGraphics curve;
};

bool reddish(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110;
}

// Whether the frame shows the marker's circle of 10 pixels around the widget point.
bool circleAround(const QImage &frame, const QPointF &centre)
{
    const int x = qRound(centre.x());
    const int y = qRound(centre.y());
    auto redNear = [&](int px, int py) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (frame.rect().contains(px + dx, py + dy) &&
                    reddish(frame.pixel(px + dx, py + dy)))
                    return true;
        return false;
    };
    return redNear(x + 5, y) && redNear(x - 5, y) && redNear(x, y - 5) && redNear(x, y + 5) &&
           !reddish(frame.pixel(x, y)) && !redNear(x + 9, y) && !redNear(x, y - 9);
}

} // namespace

TEST(AllocationMarkers, SelectingThePlacingTemplateShowsOneMarkerPerCurveAtItsAllocation)
{
    MarkerPage page;
    ASSERT_TRUE(page.canvas.exposed);
    page.canvas->selectObjects({page.templ}, true);
    ASSERT_EQ(page.markers().size(), 1);
    AllocationControlData *marker = page.marker();
    EXPECT_NEAR(marker->markerPoint().x(), 70.0, 1e-6);
    EXPECT_NEAR(marker->markerPoint().y(), 50.0, 1e-6);
    EXPECT_EQ(marker->boundingRect().size(), QSizeF(10, 10));

    page.curve.as<CurveData>()->allocation_t = 0.0;
    page.curve->markChanged();
    page.canvas->validateObjects();
    EXPECT_NEAR(marker->markerPoint().x(), 30.0, 1e-6);

    // Nothing selected: the markers go.
    page.canvas->unselectAll(true);
    EXPECT_TRUE(page.markers().isEmpty());
}

TEST(AllocationMarkers, AFormKeepsTheMarkersOfEarlierTemplatesWhenALaterOneHasNone)
{
    MarkerPage page;
    const vxGraphics second = FreeCurveTestKind::templateWithCurves({{{0.2, 0.2}, {0.8, 0.2}}});
    const vxGraphics third = FreeCurveTestKind::templateWithCurves({{{0.2, 0.8}, {0.8, 0.8}}});
    kindOf(second)->typeConv = 0;
    kindOf(third)->typeConv = 1;
    kindOf(third)->is_clone_strokes = true;
    {
        DocumentGuard::Hold hold;
        page.form.as<GraphicsBaseData>()->appendChild(second);
        page.form.as<GraphicsBaseData>()->appendChild(third);
    }
    page.canvas->selectObjects({page.form}, true);
    // The first template's curve keeps its marker; strokes clones get none.
    ASSERT_EQ(page.markers().size(), 1);
    EXPECT_EQ(page.marker()->curve(), page.curve);
}

TEST(AllocationMarkers, DraggingAlongTheCurveSetsTheValueMarksTheDocumentAndRenders)
{
    MarkerPage page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    page.canvas->selectObjects({page.templ}, true);
    ASSERT_TRUE(page.marker());
    page.canvas->setModified(false);
    const int steps = page.canvas->undoStack()->count();
    QSignalSpy renders(vEnvironment::instance(), &vEnvironment::startRender);

    // A pointer 12 pixels off the curve (the reach is 10 pixels) changes nothing.
    page.move(page.at({70, 50}));
    ASSERT_TRUE(page.marker()->isHovered());
    page.drag(page.at({70, 50}), page.at({70, 50}) + QPoint(0, 12));
    EXPECT_NEAR(page.curve.as<CurveData>()->allocation_t, 0.5, 1e-9);

    page.move(page.at({70, 50}));
    page.drag(page.at({70, 50}), page.at({110, 50}));
    EXPECT_NEAR(page.curve.as<CurveData>()->allocation_t, 1.0, 1e-9);
    EXPECT_EQ(page.canvas->undoStack()->count(), steps);
    EXPECT_TRUE(page.canvas->isModified());
    EXPECT_FALSE(renders.isEmpty());
}

TEST(AllocationMarkers, OnlyTheSelectionToolHoversAndTheCircleKeepsTenPixelsAtEveryZoom)
{
    MarkerPage page;
    ASSERT_TRUE(page.canvas.exposed && page.focus());
    page.canvas->selectObjects({page.templ}, true);
    ASSERT_TRUE(page.marker());
    for (const double zoom : {1.0, 4.0}) {
        page.canvas->setViewTransform(QTransform(zoom, 0, 0, zoom, 20, 20));
        page.canvas->validateObjects();
        const QPointF centre = page.canvas->viewTransform().map(page.marker()->markerPoint());
        const QImage frame = page.canvas.grab(QStringLiteral("allocation-marker-zoom-%1").arg(zoom));
        const double ratio = frame.devicePixelRatio();
        EXPECT_TRUE(circleAround(frame, centre * ratio)) << "zoom " << zoom;
    }
    page.canvas->setViewTransform(QTransform(2, 0, 0, 2, 20, 20));
    page.canvas->setActiveTool(HandToolData::create(page.canvas.get()));
    page.move(page.at({70, 50}));
    EXPECT_FALSE(page.marker()->isHovered());
}

// On a form that is no parallelogram the grid's map and the projective map of its corners part
// ways: the marker must sit where the form lays the curve. A trapezoid 50 wide at the top and 100
// at the bottom: its middle line runs at y = 50 from x = 32.5 to 107.5, so a quarter of the
// curve's length (u = 0.3) lies at (55, 50); the projective map of the corners puts the same point
// a third of the height down, nearer the short side.
TEST(AllocationMarkers, OnATrapezoidTheMarkerSitsWhereTheFormLaysTheCurve)
{
    MarkerPage page;
    ASSERT_TRUE(page.canvas.exposed);
    FormApplyData trapezoid;
    trapezoid.rows = 1;
    trapezoid.columns = 1;
    const QPointF corners[4] = {{45, 20}, {95, 20}, {20, 80}, {120, 80}};
    auto side = [](const QPointF &a, const QPointF &b) {
        FormCurveData edge;
        edge.nodes << CurveNode(a, NodeKind::Anchor) << CurveNode(b, NodeKind::Anchor);
        edge.gridNodes = {0, 1};
        return edge;
    };
    trapezoid.rowCurves << side(corners[0], corners[1]) << side(corners[2], corners[3]);
    trapezoid.columnCurves << side(corners[0], corners[2]) << side(corners[1], corners[3]);
    {
        DocumentGuard::Hold hold;
        ASSERT_TRUE(FreeMeshData::fromHandle(page.form)->applyFormData(trapezoid));
        page.curve.as<CurveData>()->allocation_t = 0.25;
        page.curve->markChanged();
    }
    page.canvas->validateObjects();
    page.canvas->selectObjects({page.templ}, true);
    ASSERT_EQ(page.markers().size(), 1);
    const QPointF at = page.marker()->markerPoint();
    EXPECT_NEAR(at.x(), 55.0, 1e-6);
    EXPECT_NEAR(at.y(), 50.0, 1e-6);
    const QPointF projective =
        FreeMeshData::toUnitSquareTransform(page.form).inverted().map(QPointF(0.3, 0.5));
    EXPECT_GT(QLineF(projective, at).length(), 5.0);

    const QPointF centre = page.canvas->viewTransform().map(at);
    const QImage frame = page.canvas.grab(QStringLiteral("allocation-marker-trapezoid"));
    EXPECT_TRUE(circleAround(frame, centre * frame.devicePixelRatio()));
}

TEST(AllocationMarkers, AnUnboundMarkerDrawsNothingAndTakesNoPointer)
{
    MarkerPage page;
    ASSERT_TRUE(page.canvas.exposed);
    const vxGraphics unbound = AllocationControlData::create(page.canvas.get());
    page.canvas->addControl(unbound);
    page.canvas->validateObjects();
    page.canvas.grab();
    vCanvasEvent event;
    event.advance(QPointF(), QPointF(0, 0), QPointF());
    EXPECT_FALSE(AllocationControlData::of(unbound)->acceptsHover(event));
    EXPECT_EQ(AllocationControlData::of(unbound)->segmentCount(), 0);
}
