#pragma once

#include "templates/LinearStrokesTemplateData.h"

// The radial template: straight rays from an inner radius about a shiftable centre out to the
// farthest corner of the template rect. In the fixed mode the rays lie one interval apart on
// the outermost circle; in the automatic mode they come in levels whose count doubles, each
// level starting farther out, so that neighbouring rays stay about one interval apart.
//
// Threads: as the linear kind. The generator draws no random numbers: a generation repeats.
class RadialStrokesTemplateData : public LinearStrokesTemplateData
{
public:
    static constexpr quint32 Code = 0x01001104u;

    static constexpr quint32 CenterXId = 0x11000009u;
    static constexpr quint32 CenterYId = 0x1100000au;
    static constexpr quint32 RadiusId = 0x1100000bu;
    static constexpr quint32 AutoId = 0x1100000cu;
    static constexpr quint32 AutoRndId = 0x1100000du;

    // Millimetres to points for the centre's shift and the inner radius.
    static constexpr double PointsPerMmOfCentre = 2.83465;
    // Rays of one generation, in either mode. The fixed mode draws no more rays than this;
    // the automatic mode makes no level of more rays. An A3 page at a tenth of a millimetre
    // takes 16,200; every ray is sampled along its length by the passes, and a hundred
    // thousand of them kept a render busy for twenty seconds.
    static constexpr int MaxRays = 20000;

    RadialStrokesTemplateData();

    static vxGraphics create();
    static RadialStrokesTemplateData *of(const vxGraphics &object);

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new RadialStrokesTemplateData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    // Auto and AutoRnd are flags: the base's boolean access reads and writes them through these.
    int intProperty(quint32 id, int defaultValue) const override;
    void setIntProperty(quint32 id, int value) override;
    double doubleProperty(quint32 id, double defaultValue) const override;
    void setDoubleProperty(quint32 id, double value) override;
    bool readStream(ObjStreamReader &reader) override;
    QList<int> propertyIds() const override;
    quint64 parameterSignature() const override;
    void generate(StrokesRenderContext &context) override;

    // Fills the source curves with the rays over `rect` for the spacing, then maps them from
    // the rect into the unit square.
    void generateRays(const QRectF &rect, double spacing);

    double cx = 0.0;        // millimetres
    double cy = 0.0;        // millimetres
    double r0 = 0.0;        // millimetres
    bool autoMode = false;  // XML "auto"
    bool auto_rnd = false;

private:
    void fixedRays(const QPointF &centre, double farthest, double spacing,
                   QVector<QLineF> &rays) const;
    void automaticRays(const QPointF &centre, double farthest, double spacing,
                       QVector<QLineF> &rays) const;
};
