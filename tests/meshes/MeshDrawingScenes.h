#pragma once

#include "../strokes/DrawingFixtures.h"

#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "strokes/StrokeVertexArrays.h"

#include <QImage>

#include <cmath>

// Free meshes with strokes for the drawing and picking tests, "rendered" by hand: their vertex
// arrays are built into the render thread's store and every template is marked rendered.
namespace MeshDrawingScenes {

using namespace DrawingFixtures;

constexpr int Side = 100;
constexpr double PxPerMm = 300.0 / 25.4;
inline const QColor SelectionColor(0xa4, 0xcd, 0xfd);

// A template kind for compound strokes: traced areas are tessellated into a display list.
class TracedTemplate : public TestTemplate
{
public:
    // The areas are filled in the template's colour, as one compound path.
    static vxGraphics create(const QColor &colour = Qt::black)
    {
        auto *t = new TracedTemplate;
        t->drawMode = 2;
        t->color_mode = 2;
        t->color = colour.rgba();
        return vxGraphics(t);
    }
    quint32 classId() const override { return 0x01001109u; }
    GraphicsData *newInstance() const override { return new TracedTemplate; }
};

// A free-curve kind: its strokes follow the curves of its template-curves group.
class FreeCurvesTemplate : public TestTemplate
{
public:
    static vxGraphics create() { return vxGraphics(new FreeCurvesTemplate); }
    quint32 classId() const override { return 0x0100110au; }
    GraphicsData *newInstance() const override { return new FreeCurvesTemplate; }
    vxGraphics templateCurves() const override { return curves; }

    vxGraphics curves = GraphicsGroupData::create();
};

// A band of full width 6 along the points, wholly visible.
inline vxGraphics band(const QVector<QPointF> &points, bool closed = false)
{
    const vxGraphics s = stroke(points, closed, 6);
    const int segments = closed ? points.size() : points.size() - 1;
    CurveData::setIntervalSet(s, 6, makeInterval(0, segments));
    return s;
}

// A five-pointed star around (50, 50): its middle is wound twice.
inline vxGraphics star(const QColor &pen)
{
    QVector<QPointF> points;
    for (int k = 0; k < 5; ++k) {
        const double a = (-90.0 + 144.0 * k) * M_PI / 180.0;
        points.append(QPointF(50 + 45 * std::cos(a), 50 + 45 * std::sin(a)));
    }
    return CurveData::fromPoints(points, true, pen, pen);
}

// A 100 x 100 free mesh whose templates the test fills with strokes and then "renders": vertex
// arrays built into the render thread's store, every template marked rendered.
struct MeshScene
{
    ~MeshScene() { handle->dispose(); }
    FreeMeshData &m() { return *FreeMeshData::fromHandle(handle); }

    vxGraphics add(const vxGraphics &templ, const QVector<vxGraphics> &strokes)
    {
        auto *t = templ.as<StrokesTemplateData>();
        t->base_width = 0.5;
        t->multiplier = 1.0;
        for (const vxGraphics &s : strokes)
            t->append(s);
        m().appendChild(templ);
        return templ;
    }
    void render()
    {
        for (const vxGraphics &child : m().childList())
            StrokeVertexArrays::buildInto(StrokeVertexArrayStore::shared(), child, PxPerMm);
        m().indexChildren();
        m().renderComplete = true;
        m().rebuildDrawing = true;
    }

    vxGraphics handle = FreeMeshData::create(QRectF(0, 0, Side, Side));
};

inline DrawContext strokesPass()
{
    DrawContext context;
    context.drawStrokes = true;
    context.tintSelected = true;
    context.selectionColor = SelectionColor;
    return context;
}

inline DrawContext overlayPass()
{
    DrawContext context;
    context.drawDecorations = true;
    context.selectionColor = SelectionColor;
    return context;
}

inline bool inked(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) < 100;
}

inline bool blank(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y)) > 230;
}

inline bool near(QRgb pixel, const QColor &colour, int tolerance = 4)
{
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// Two templates of one band each: the first at y = 30, the second at y = 70.
struct TwoBands : MeshScene
{
    TwoBands()
    {
        first = add(TestTemplate::create(), {band({QPointF(10, 30), QPointF(90, 30)})});
        second = add(TestTemplate::create(), {band({QPointF(10, 70), QPointF(90, 70)})});
        render();
    }
    vxGraphics first;
    vxGraphics second;
};

} // namespace MeshDrawingScenes
