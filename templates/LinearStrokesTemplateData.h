#pragma once

#include "curves/CubicSegment.h"
#include "strokes/StrokesTemplateData.h"

#include <QLineF>
#include <QRectF>

class ObjStreamReader;

// The linear template: straight parallel lines at a fixed spacing and angle over the template
// rect. It is also the base of the wave, circle, spiral and radial kinds, which keep its four
// parameters, their property ids, XML attributes and stream record, and replace the generator.
//
// Threads: prepare and generate run on the render thread; the setters run on the GUI thread and
// only raise dirty flags, so a change during a render is served by the next one.
class LinearStrokesTemplateData : public StrokesTemplateData
{
public:
    static constexpr quint32 Code = 0x01001101u;

    // Parameter ids of the kind. Interval and Angle are shared with every template kind.
    static constexpr quint32 IntervalId = 0x11000001u;
    static constexpr quint32 AngleId = 0x11000002u;
    static constexpr quint32 MiddleId = 0x11000003u;
    static constexpr quint32 DispersionId = 0x11000004u;

    // Millimetres to points, as the interval is shown and stored.
    static constexpr double PointsPerMm = 2.83;
    static constexpr double DefaultInterval = 2.83;
    // The spacing the generator falls back to when the group's multiplier leaves none.
    static constexpr double FallbackSpacing = 0.1;
    // Lines on each side of the origin. A spacing that would ask for more is widened so that the
    // lines still cover the rect: an absurdly small spacing costs a bounded amount of curves.
    static constexpr int MaxLinesPerSide = 50000;

    LinearStrokesTemplateData();
    ~LinearStrokesTemplateData() override;

    static vxGraphics create();
    static LinearStrokesTemplateData *of(const vxGraphics &object);

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new LinearStrokesTemplateData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    double doubleProperty(quint32 id, double defaultValue) const override;
    void setDoubleProperty(quint32 id, double value) override;
    bool readStream(ObjStreamReader &reader) override;
    QList<int> propertyIds() const override;
    quint64 parameterSignature() const override;
    void prepare(StrokesRenderContext &context) override;
    void generate(StrokesRenderContext &context) override;

    // Fills the source curves with the lines over `rect`, spaced `spacing` apart and turned by
    // `degrees`, then maps them from the rect into the unit square.
    void generateLines(const QRectF &rect, double spacing, double degrees);

    // The template rect of the linear family: at the origin, as wide as the mean length of the
    // two row sides and as high as the mean of the two column sides. Each side list starts and
    // ends with an extension segment that is not measured.
    static QRectF rectFromSides(const CubicSegmentList &firstRow, const CubicSegmentList &lastRow,
                                const CubicSegmentList &firstColumn,
                                const CubicSegmentList &lastColumn);
    static double sideLength(const CubicSegmentList &side);

    // The part of a line inside the rect (edges included); false when the line misses it.
    static bool clipLine(const QLineF &line, const QRectF &rect, QLineF &inside);

    double angle = 0.0;                // degrees
    double interval = DefaultInterval; // points
    double vert_disp = 0.0;            // percent of the interval
    double dispersion = 0.0;           // points

protected:
    // The rect measured along the sides of the render context's form; without a form (or a form
    // without edges) the template keeps the rect it has.
    QRectF formTemplateRect(const StrokesRenderContext &context) const;
};
