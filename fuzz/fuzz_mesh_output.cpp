/*
 * Builds a small mesh of strokes from fuzz bytes and drives its two outputs, EPS writing and
 * painting. One Bytes cursor serves the whole run, so the order of reads is the input format:
 * adding or moving a read changes what the bytes after it mean. makeStroke turns a stretch of
 * bytes into a stroke, and HeldStrokes templates carry the strokes into the mesh. The output
 * itself is not checked.
 */
#include "curves/CurveData.h"
#include "fuzz/FuzzSupport.h"
#include "meshes/FreeMeshData.h"
#include "model/ExportContext.h"
#include "strokes/StrokesTemplateData.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cstring>

namespace {

// Reads the input front to back; past its end every read gives zeros.
class Bytes
{
public:
    Bytes(const uint8_t *data, size_t size) : at(data), end(data + size) {}

    // Takes one byte and gives 0 to limit - 1; limit must be positive, and above 256 the upper
    // values are never reached.
    int small(int limit) { return at < end ? int(*at++) % limit : 0; }
    // A coordinate: mostly modest values, sometimes any double the bytes spell (NaN, infinity,
    // 1e300).
    double number()
    {
        // An exhausted input also lands here, copies no bytes and gives 0.0 rather than the -200
        // of the other branch.
        if (small(8) == 0) {
            double v = 0.0;
            const size_t n = std::min<size_t>(sizeof v, size_t(end - at));
            std::memcpy(&v, at, n);
            at += n;
            return v;
        }
        // Separate statements fix which byte is read first. The result runs from -200 to just
        // under 824 in steps of 1/64: hi 50 and lo 0 give 12800 / 64 - 200 = 0.
        const int hi = small(256);
        const int lo = small(256);
        return (hi * 256 + lo) / 64.0 - 200.0;
    }

private:
    const uint8_t *at;
    const uint8_t *end;
};

// A template kind that just holds the strokes it is given.
class HeldStrokes : public StrokesTemplateData
{
public:
    GraphicsData *newInstance() const override { return new HeldStrokes; }
};

vxGraphics makeStroke(Bytes &in)
{
    CurveNodeList nodes;
    // Zero to 23 nodes, so empty and single-node curves occur too.
    const int count = in.small(24);
    for (int i = 0; i < count; ++i) {
        const int kind = in.small(4) == 0 ? NodeKind::BezierControl : NodeKind::Anchor;
        nodes.append(CurveNode(in.number(), in.number(), kind));
    }
    const vxGraphics stroke = CurveData::fromNodes(nodes, in.small(2) == 1, Qt::black, Qt::black);
    if (in.small(4) != 0) {
        CurveNodeList widths;
        const int n = in.small(12);
        for (int i = 0; i < n; ++i)
            widths.append(
                CurveNode(in.number() / 20.0, std::abs(in.number()) / 10.0, NodeKind::Anchor));
        GraphFuncData::setWidthFunction(stroke,
                                        CurveData::fromNodes(widths, false, Qt::black, Qt::black));
    }
    // Up to six bounds, neither sorted nor paired: an odd count or a descending run goes through
    // as it is.
    IntervalSet intervals;
    const int bounds = in.small(7);
    for (int i = 0; i < bounds; ++i)
        intervals.append(in.small(3) == 0 ? in.number() : in.small(40) / 4.0);
    CurveData::setIntervalSet(stroke, 6, intervals);
    return stroke;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in(data, size);
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 100, 100));
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    const int templates = 1 + in.small(2);
    for (int k = 0; k < templates; ++k) {
        auto *t = new HeldStrokes;
        const vxGraphics handle(static_cast<StrokesTemplateData *>(t));
        t->drawMode = 1 + in.small(2);
        t->curve_cup = in.small(2);
        t->base_width = in.small(4) == 0 ? in.number() : 0.5;
        t->multiplier = in.small(2) == 0 ? t->base_width : 1.0;
        const int strokes = in.small(6);
        for (int i = 0; i < strokes; ++i)
            t->append(makeStroke(in));
        m->appendChild(handle);
    }
    // The same mesh is written once per mode, but the reads go on, so the settings below can
    // differ between modes.
    for (int mode = 0; mode <= 2; ++mode) {
        ExportContext context(ExportContext::AI, false, 300, QRectF(0, 0, 100, 100));
        context.scale = 300.0 / 72.0;
        context.export_strokes_mode = mode;
        context.lines_on_mm = in.small(200) - 50;
        context.zigzag_on_mm = in.small(200) - 50;
        if (in.small(2))
            context.transform = QTransform(1, 0, 0, -1, 0, 100);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Declared after the buffer, so it is destroyed first and flushes into a live device.
        QTextStream stream(&buffer);
        m->writeEps(stream, context);
    }
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Fits the mesh's 100 units to the image's 64 pixels.
        painter.scale(0.64, 0.64);
        m->paint(painter, PaintContext());
    }
    // Children hold their parents, so the tree must be taken apart or each run would leak it.
    mesh->dispose();
    return 0;
}
