#pragma once

#include "TestTemplate.h"

#include "curves/CurveData.h"
#include "strokes/StrokesGroupData.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QVector>

#include <atomic>
#include <limits>

// Strokes and groups made by the drawing and painting tests.
namespace DrawingFixtures {

// The metrics of a recording paint device: a 1000-unit square at 72 dpi, so painters neither
// scale nor clip what the tests record.
inline int recorderMetric(QPaintDevice::PaintDeviceMetric metric)
{
    switch (metric) {
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiX:
    case QPaintDevice::PdmPhysicalDpiY:
        return 72;
    case QPaintDevice::PdmDepth:
        return 32;
    case QPaintDevice::PdmDevicePixelRatio:
        return 1;
    case QPaintDevice::PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return 1000;
    }
}

// A paint device that counts the strokes drawn on it (paths and polygons) and calls `drawn`
// after each, where a test stalls or waits as a long stroke would.
class CountingDevice : public QPaintDevice
{
public:
    CountingDevice() : engine(this) {}
    QPaintEngine *paintEngine() const override { return const_cast<Engine *>(&engine); }

    std::atomic<int> strokes{0};

protected:
    virtual void drawn(int count) = 0;
    int metric(PaintDeviceMetric metric) const override { return recorderMetric(metric); }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(CountingDevice *owner) : QPaintEngine(AllFeatures), owner(owner) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPath(const QPainterPath &) override { owner->drawn(++owner->strokes); }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override
        {
            owner->drawn(++owner->strokes);
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        Type type() const override { return User; }

    private:
        CountingDevice *owner;
    };
    Engine engine;
};

// A black stroke through the points; with a width function of constant full width when `width`
// is positive.
inline vxGraphics stroke(const QVector<QPointF> &points, bool closed, double width)
{
    vxGraphics curve = CurveData::fromPoints(points, closed, Qt::black, Qt::black);
    if (width > 0.0) {
        GraphFuncData::setWidthFunction(
            curve, CurveData::fromPoints({QPointF(0, width), QPointF(0, width)}, false, Qt::black,
                                         Qt::black));
    }
    curve.as<CurveData>()->refresh();
    return curve;
}

// A template whose rendered strokes are the given curves.
inline vxGraphics templateOf(const QVector<vxGraphics> &strokes, int drawMode = 1)
{
    const vxGraphics t = TestTemplate::create();
    TestTemplate::of(t)->drawMode = drawMode;
    for (const vxGraphics &s : strokes)
        t.as<GraphicsGroupData>()->append(s);
    return t;
}

// A strokes group that takes its templates apart when the test ends.
struct Group
{
    ~Group() { handle->dispose(); }
    StrokesGroupData &g() { return *handle.as<StrokesGroupData>(); }
    vxGraphics handle = StrokesGroupData::create();
};

// Strokes as damaged files give them, on a 100 x 100 page: width functions of one node, of none,
// of NaN and of another kind of object, NaN and infinite nodes, a single node, and lines 1e12
// long. None may hang or divide by zero; `Ink` says what a drawing leaves on column 50.
struct DamagedStrokes
{
    enum Ink { Blank, Line, Band };
    struct Row
    {
        const char *what;
        int y;
        Ink ink;
    };

    DamagedStrokes()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        auto widthOf = [](const vxGraphics &s, const vxGraphics &function) {
            GraphFuncData::setWidthFunction(s, function);
            return s;
        };
        auto line = [](double y, double length, double width) {
            return stroke({QPointF(10, y), QPointF(10 + length, y)}, false, width);
        };
        strokes = {
            widthOf(line(20, 80, 0),
                    CurveData::fromPoints({QPointF(0, 6)}, false, Qt::black, Qt::black)),
            widthOf(line(40, 80, 0), CurveData::create()),
            widthOf(line(60, 80, 0), CurveData::fromPoints({QPointF(0, nan), QPointF(0, nan)},
                                                           false, Qt::black, Qt::black)),
            widthOf(line(70, 80, 0), GraphicsGroupData::create()),
            line(85, 1e12, 0),
            line(95, 1e12, 2),
            stroke({QPointF(nan, 0), QPointF(50, 50)}, false, 4),
            stroke({QPointF(inf, 0), QPointF(50, 50)}, false, 0),
            stroke({QPointF(inf, 0), QPointF(50, 50), QPointF(0, 50)}, true, 0),
            stroke({QPointF(50, 50)}, false, 4),
        };
    }

    // Whether column 50 of a drawing of the strokes, one point per pixel, shows the row's ink.
    static bool shows(const QImage &image, const Row &row)
    {
        const int grey = qGray(image.pixel(50, row.y));
        switch (row.ink) {
        case Blank:
            return grey > 230;
        case Line:
            return grey < 200;
        case Band:
            return grey < 60;
        }
        return false;
    }

    QVector<vxGraphics> strokes;
    const QVector<Row> rows = {
        {"width function of one node: width 6", 20, Band},
        {"width function of one node: width 6", 17, Band},
        {"width function without nodes: a plain line", 40, Line},
        {"NaN width: at most a hairline", 62, Blank},
        {"width function of another kind: a plain line", 70, Line},
        {"plain line 1e12 long", 85, Line},
        {"line of width 2, 1e12 long", 95, Band},
    };
};

} // namespace DrawingFixtures
