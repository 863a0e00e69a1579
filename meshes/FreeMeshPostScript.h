#pragma once

#include "curves/StrokeOutline.h"
#include "meshes/MeshStrokeSampler.h"

#include <QColor>
#include <QVector>

#include <memory>
#include <string>
#include <vector>

class ExportContext;
class QTextStream;
class StrokesTemplateData;

// Writes the generated strokes of a free mesh's templates as PostScript paths, each through a
// curve's own writer: variable-width strokes as filled outlines (mode 0), offset lines followed
// by a zigzag (mode 1) or a zigzag (mode 2); strokes of constant width as stroked centre lines in
// every mode.
//
// A writer appends its text to its own `text`; MeshEpsOutput runs several of them side by side
// and hands their texts to the stream in order. It keeps every per-stroke value (sample count,
// widths and colours of the written paths) to itself: the strokes belong to the render thread
// and are only read here. Its buffers are reused from stroke to stroke. One thread uses one
// writer at a time.
class MeshStrokeWriter
{
public:
    // Hard cap on offset-line levels for widths from damaged files.
    static constexpr int MaxOffsetLevels = 256;

    // `pixelsPerPoint`: the document's resolution, read from the environment on the GUI thread
    // (canvasPixelsPerPoint).
    MeshStrokeWriter(const ExportContext &context, double pixelsPerPoint);

    // The strokes of a template of constant width: stroked centre lines, the whole strokes
    // joined by their ends.
    void writeConstantWidthStrokes(const vxGraphics &templ, const QColor &colour);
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

    std::string text;

private:
    // Writes the nodes as one path; the curve writer maps them through the export transform.
    void writePath(CurveNodeList &nodes, bool closed, const QColor &pen, const QColor &brush,
                   double width);
    // Fits the side points of one outline piece and appends them to a side, dropping a first
    // node that repeats the side's last one.
    void appendFitted(const QVector<QPointF> &points, CurveNodeList &side);
    void offsetSample(const MeshStroke::Sample &s, double threshold, double cap, int level,
                      const QColor &colour);
    void endRun(int level, const QColor &colour);
    void zigzagCap(const MeshStroke::Sample &sample, const QPointF &direction, double zpp,
                   bool atEnd);

    const ExportContext &context;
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
    // The offset lines' samples of every visible interval, taken once for all the levels, and
    // where each interval's samples end.
    std::vector<MeshStroke::Sample> offsetSamples;
    std::vector<size_t> offsetIntervalEnds;
    QPointF reference;
    bool haveReference = false;
};

// Writes the templates of one mesh into a stream. The strokes of a template are written on the
// worker threads, a run of strokes to each writer, and the runs' texts go to the stream in the
// template's order: the text is the same, byte for byte, whatever the number of threads.
//
// THREAD-SAFETY: made and used on the thread of the writeEps call, which must keep the strokes
// from changing meanwhile (the export holds the document guard); the worker threads only read
// the strokes and write their own writer.
class MeshEpsOutput
{
public:
    MeshEpsOutput(QTextStream &stream, const ExportContext &context);
    ~MeshEpsOutput();

    void writeTemplate(const vxGraphics &templ);

private:
    // Writes the strokes as writeStroke does, in list order.
    void writeStrokes(const QVector<vxGraphics> &strokes, const QColor &colour, int cup);
    // The first writer's text to the stream, emptied.
    void sendFirst();

    QTextStream &stream;
    const ExportContext &context;
    double ppp = 1.0;
    int threads = 1;
    std::vector<std::unique_ptr<MeshStrokeWriter>> writers;
    std::vector<int> runEnds;
};
