#pragma once

#include "curves/StrokeOutline.h"
#include "meshes/MeshStrokeSampler.h"

#include <QColor>
#include <QVector>

#include <vector>

class ExportContext;
class QTextStream;
class StrokesTemplateData;

// Writes the generated strokes of a free mesh's templates as PostScript paths, each through a
// curve's own writer: variable-width strokes as filled outlines (mode 0), offset lines followed
// by a zigzag (mode 1) or a zigzag (mode 2); strokes of constant width as stroked centre lines in
// every mode.
//
// One writer serves one writeEps call on the caller's thread. It keeps every per-stroke value
// (sample count, widths and colours of the written paths) to itself: the strokes belong to the
// render thread and are only read here. Its buffers are reused from stroke to stroke.
class MeshStrokeWriter
{
public:
    // Hard cap on offset-line levels for widths from damaged files.
    static constexpr int MaxOffsetLevels = 256;

    MeshStrokeWriter(QTextStream &stream, ExportContext &context);

    void writeTemplate(const vxGraphics &templ);
    void writeSeparateStrokes(const vxGraphics &templ, const QColor &colour);
    void writeCompoundStrokes(const vxGraphics &templ, const QColor &colour);
    // One stroked open path per visible interval, base width in millimetres.
    void writeConstantWidthStroke(const CurveData &stroke, const QColor &colour, double baseWidth);
    void writeStroke(const CurveData &stroke, const QColor &colour, int cup);
    void writeFilledOutline(const CurveData &stroke, const QColor &colour, int cup);
    void writeOffsetLines(const CurveData &stroke, const QColor &colour);
    void writeZigzag(const CurveData &stroke, const QColor &colour, int cup);
    void writeClosedStrokeCopy(const CurveData &stroke);
    // The closed strokes of a traced-area template as the subpaths of one path, filled once by
    // nonzero winding in the template's colour: the holes, which run the other way, stay empty.
    void writeAreaPath(const vxGraphics &templ, const QColor &colour);

    double pixelsPerPoint() const { return ppp; }

private:
    // Writes the nodes as one path; the curve writer maps them through the export transform.
    void writePath(CurveNodeList &nodes, bool closed, const QColor &pen, const QColor &brush,
                   double width);
    // Fits the side points of one outline piece and appends them to a side, dropping a first
    // node that repeats the side's last one.
    void appendFitted(const QVector<QPointF> &points, CurveNodeList &side);
    void offsetSample(double t, double threshold, double cap, int level, const QColor &colour,
                      double divisor);
    void endRun(int level, const QColor &colour);
    void zigzagCap(const MeshStroke::Sample &sample, const QPointF &direction, double zpp,
                   bool atEnd);

    QTextStream &stream;
    ExportContext &context;
    double ppp = 1.0;
    double ppmm = 1.0;
    int sampleCount = 0;

    MeshStroke::Sampler sampler;
    StrokeOutlineFitter fitter;
    CurveData output;
    CurveNodeList sideA;
    CurveNodeList sideB;
    CurveNodeList piece;
    QVector<QPointF> left;
    QVector<QPointF> right;
    QVector<QPointF> runA;
    QVector<QPointF> runB;
    CurveNodeList zigzag;
    std::vector<double> corners;
    QPointF reference;
    bool haveReference = false;
};
