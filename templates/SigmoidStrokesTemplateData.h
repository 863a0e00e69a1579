#pragma once

#include "templates/LinearStrokesTemplateData.h"

// The wave template: parallel sine waves one interval apart, their amplitude graded from the
// first line to the last, `period` wave lengths over the extent of the rect, and every wave
// length of every line shifted by a pseudo-random amount that restarts with each generation.
//
// Threads: as the linear kind.
class SigmoidStrokesTemplateData : public LinearStrokesTemplateData
{
public:
    static constexpr quint32 Code = 0x01001102u;

    static constexpr quint32 AmplitudeStartId = 0x11000005u;
    static constexpr quint32 AmplitudeEndId = 0x11000006u;
    static constexpr quint32 PeriodId = 0x11000007u;
    static constexpr quint32 PhaseId = 0x11000008u;

    // A period the generator cannot draw becomes this (and stays in the template).
    static constexpr double SmallestPeriod = 0.01;
    // Wave lengths drawn along the extent: a larger period is drawn with this many, so that a
    // line has a bounded number of nodes.
    static constexpr double MaxPeriod = 1000.0;
    // Nodes of one generation over all lines; a spacing that would ask for more is widened. An
    // A4 page of three periods at a tenth of a millimetre takes 0.7 million.
    static constexpr qint64 MaxNodes = 1000000;

    SigmoidStrokesTemplateData();

    static vxGraphics create();
    static SigmoidStrokesTemplateData *of(const vxGraphics &object);

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override { return new SigmoidStrokesTemplateData; }
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    double doubleProperty(quint32 id, double defaultValue) const override;
    void setDoubleProperty(quint32 id, double value) override;
    bool readStream(ObjStreamReader &reader) override;
    QList<int> propertyIds() const override;
    quint64 parameterSignature() const override;
    void generate(StrokesRenderContext &context) override;

    // Fills the source curves with the waves over `rect`, lines `spacing` apart turned by
    // `degrees`, then maps them from the rect into the unit square.
    void generateWaves(const QRectF &rect, double spacing, double degrees);

    double amplitude_start = 30.0; // points
    double amplitude_end = 30.0;   // points
    double period = 3.0;           // wave lengths over the extent
    double phase = 0.0;            // degrees
};
