#pragma once

#include "templates/LinearStrokesTemplateData.h"

// The circle template: concentric circles one interval apart about the middle of the template
// rect, shifted by `cx` and `cy` millimetres, out to the farthest corner. It ignores the angle.
// The spiral kind derives from it and keeps its centre.
//
// Threads: as the linear kind.
class CircleStrokesTemplateData : public LinearStrokesTemplateData
{
public:
    static constexpr quint32 Code = 0x01001103u;

    static constexpr quint32 CenterXId = 0x11000009u;
    static constexpr quint32 CenterYId = 0x1100000au;

    // Millimetres to points for the centre's shift (the interval uses 2.83).
    static constexpr double CentrePointsPerMm = 2.83465;
    // Circles of one generation; a spacing that would ask for more is widened so that the
    // circles still reach the farthest corner.
    static constexpr int MaxCircles = 10000;
    // Nodes of one circle.
    static constexpr int CircleNodes = 181;

    CircleStrokesTemplateData();

    static vxGraphics create();
    // The circle or spiral template behind a handle; null for other objects.
    static CircleStrokesTemplateData *of(const vxGraphics &object);

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new CircleStrokesTemplateData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    double doubleProperty(quint32 id, double defaultValue) const override;
    void setDoubleProperty(quint32 id, double value) override;
    bool readStream(ObjStreamReader &reader) override;
    QList<int> propertyIds() const override;
    quint64 parameterSignature() const override;
    void generate(StrokesRenderContext &context) override;

    // Fills the source curves with the circles over `rect`, `spacing` apart, then maps them from
    // the rect into the unit square.
    void generateCircles(const QRectF &rect, double spacing);

    // The centre in `rect`: its middle moved by the shift (a positive `cy` moves it up).
    QPointF centreIn(const QRectF &rect) const;

    double cx = 0.0; // millimetres
    double cy = 0.0; // millimetres

protected:
    // The first steps of both generators: the flags of a generation and the rect.
    void startGeneration(const QRectF &rect);
};
