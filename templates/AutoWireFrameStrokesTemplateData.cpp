#include "templates/AutoWireFrameStrokesTemplateData.h"

#include "curves/CurveData.h"
#include "curves/StrokeOutline.h"
#include "model/LogCategories.h"
#include "model/ObjStreamReader.h"
#include "model/PictData.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/PictureTracing.h"
#include "templates/TemplateFields.h"

#include <QDomElement>
#include <QPainter>
#include <QPen>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

using namespace PictureTracing;

AutoWireFrameStrokesTemplateData::AutoWireFrameStrokesTemplateData()
{
    caption = QStringLiteral("Outlines");
    passMask = Invalidation::OutlinesPasses;
}

AutoWireFrameStrokesTemplateData::~AutoWireFrameStrokesTemplateData() = default;

vxGraphics AutoWireFrameStrokesTemplateData::create()
{
    return handle(new AutoWireFrameStrokesTemplateData);
}

AutoWireFrameStrokesTemplateData *AutoWireFrameStrokesTemplateData::of(const vxGraphics &object)
{
    return object && object->classId() == Code ? object.as<AutoWireFrameStrokesTemplateData>()
                                               : nullptr;
}

// Properties ------------------------------------------------------------------------------------

int AutoWireFrameStrokesTemplateData::intProperty(quint32 id, int defaultValue) const
{
    if (id == OutlinesTypeId)
        return outline_type;
    return StrokesTemplateData::intProperty(id, defaultValue);
}

void AutoWireFrameStrokesTemplateData::setIntProperty(quint32 id, int value)
{
    if (id != OutlinesTypeId) {
        StrokesTemplateData::setIntProperty(id, value);
        return;
    }
    if (outline_type == value)
        return;
    outline_type = value;
    invalidate(Invalidation::BaseLevel);
}

double AutoWireFrameStrokesTemplateData::doubleProperty(quint32 id, double defaultValue) const
{
    switch (id) {
    case AngleId:
        return angle;
    case DispersionId:
        return dispersion;
    case DetailingId:
        return detailing;
    case SmoothnessId:
        return smoothness;
    case ClearingLevelId:
        return clearing_level;
    case DepthId:
        return depth;
    default:
        return StrokesTemplateData::doubleProperty(id, defaultValue);
    }
}

void AutoWireFrameStrokesTemplateData::setDoubleProperty(quint32 id, double value)
{
    if (id == AngleId || id == DispersionId) {
        double &field = id == AngleId ? angle : dispersion;
        if (field == value)
            return;
        field = value;
        invalidate(Invalidation::BaseLevel);
        return;
    }
    qint32 *field = nullptr;
    switch (id) {
    case DetailingId:
        field = &detailing;
        break;
    case SmoothnessId:
        field = &smoothness;
        break;
    case ClearingLevelId:
        field = &clearing_level;
        break;
    case DepthId:
        field = &depth;
        break;
    default:
        StrokesTemplateData::setDoubleProperty(id, value);
        return;
    }
    if (double(*field) == value)
        return;
    if (id == DepthId && !(value > 0.0)) {
        depth = 1;
    } else if (!TemplateFields::truncatedInt(value, *field)) {
        return;
    }
    invalidate(Invalidation::BaseLevel);
}

QList<int> AutoWireFrameStrokesTemplateData::propertyIds() const
{
    using namespace PropertyIds;
    QList<int> ids = StrokesTemplateData::propertyIds();
    ids << OutlinesType << Detailing;
    if (outline_type == 0)
        ids << PeanoDepth << Dispersion << Angle;
    else
        ids << ClearingLevel;
    ids << Smoothness;
    return ids;
}

quint64 AutoWireFrameStrokesTemplateData::parameterSignature() const
{
    // Unsigned 32-bit arithmetic wraps as the signatures of earlier versions did.
    const quint32 sum =
        ((classId() * 16u + quint32(detailing)) * 256u + quint32(smoothness)) * 4096u +
        10u * quint32(depth) + 100u * quint32(outline_type) + quint32(clearing_level);
    return quint64(sum);
}

// Files -----------------------------------------------------------------------------------------

void AutoWireFrameStrokesTemplateData::writeXml(QDomElement &element, QDomDocument &document,
                                                XmlIoContext *context)
{
    StrokesTemplateData::writeXml(element, document, context);
    element.setAttribute(QStringLiteral("base_x0"), base_x0);
    element.setAttribute(QStringLiteral("base_y0"), base_y0);
    element.setAttribute(QStringLiteral("base_x1"), base_x1);
    element.setAttribute(QStringLiteral("base_y1"), base_y1);
    element.setAttribute(QStringLiteral("detailing"), qlonglong(detailing));
    element.setAttribute(QStringLiteral("smoothness"), qlonglong(smoothness));
    element.setAttribute(QStringLiteral("clearing_level"), qlonglong(clearing_level));
    element.setAttribute(QStringLiteral("outline_type"), qlonglong(outline_type));
    element.setAttribute(QStringLiteral("mask_gen"), qlonglong(mask_gen ? 1 : 0));
    element.setAttribute(QStringLiteral("depth"), qlonglong(depth));
    element.setAttribute(QStringLiteral("dispersion"), dispersion);
    element.setAttribute(QStringLiteral("angle"), angle);
}

bool AutoWireFrameStrokesTemplateData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!StrokesTemplateData::readXml(element, context))
        return false;
    using TemplateFields::readDouble;
    using TemplateFields::readInt;
    base_x0 = readDouble(element, "base_x0", 0.0);
    base_y0 = readDouble(element, "base_y0", 0.0);
    base_x1 = readDouble(element, "base_x1", 0.0);
    base_y1 = readDouble(element, "base_y1", 0.0);
    detailing = readInt(element, "detailing", 90);
    smoothness = readInt(element, "smoothness", 10);
    clearing_level = readInt(element, "clearing_level", 10);
    outline_type = readInt(element, "outline_type", 0);
    mask_gen = readInt(element, "mask_gen", 0) != 0;
    depth = readInt(element, "depth", 1);
    dispersion = readDouble(element, "dispersion", 0.0);
    angle = readDouble(element, "angle", 45.0);
    return true;
}

bool AutoWireFrameStrokesTemplateData::readStream(ObjStreamReader &reader)
{
    if (!StrokesTemplateData::readStream(reader))
        return false;
    TemplateFields::StreamRecord record;
    if (!record.read(reader))
        return false;
    base_x0 = record.base[0];
    base_y0 = record.base[1];
    base_x1 = record.base[2];
    base_y1 = record.base[3];
    detailing = record.detailing;
    smoothness = record.smoothness;
    clearing_level = record.clearingLevel;
    mask_gen = record.maskGen;
    return true;
}

// Generation ------------------------------------------------------------------------------------

void AutoWireFrameStrokesTemplateData::prepare(StrokesRenderContext &)
{
    if (generationBroken)
        baseDirty = true;
}

void AutoWireFrameStrokesTemplateData::generateOutlines(StrokesRenderContext &context)
{
    baseDirty = false;
    basreliefDirty = continuityDirty = thicknessDirty = colorDirty = true;
    generationBroken = false;
    lastLevelCounts.clear();
    lastTracedLevels.clear();
    lastNodeCount = 0;
    lastStepCount = 0;
    if (!source_curves)
        source_curves = GraphicsGroupData::create();
    auto *target = source_curves.as<GraphicsGroupData>();
    target->clear();
    if (outline_type != 0 && outline_type != 1)
        return;

    if (!context.form && !(template_rect.width() > 0.0 && template_rect.height() > 0.0) &&
        isPictData(context.sourcePicture)) {
        auto *picture = context.sourcePicture.as<PictData>();
        template_rect = picture->transformUpTo(vxGraphics()).mapRect(picture->boundingRect());
    }
    // Both kinds only read the picture: its pixels are not copied for them.
    const FormCrop crop = viewUnderForm(context.sourcePicture, formRect(context, template_rect));
    if (!crop.valid())
        return;
    QVector<vxGraphics> curves;
    const bool finished = outline_type == 0 ? walkStrokes(crop.image, context, curves)
                                            : traceLevels(crop.image, context, curves);
    if (!finished) {
        generationBroken = true;
        return;
    }
    for (const vxGraphics &curve : qAsConst(curves)) {
        auto *c = curve.as<CurveData>();
        for (CurveNode &n : c->nodes)
            n.setPoint(crop.toUnit.map(n.point()));
        c->refresh();
    }
    target->append(curves);
    if (context.form)
        template_rect = QRectF(0, 0, 1, 1);
}

// Level contours ----------------------------------------------------------------------------------

QVector<int> AutoWireFrameStrokesTemplateData::levels() const
{
    const qint64 step = std::max<qint64>(1, 101 - qint64(detailing));
    const qint64 end = 257 - std::clamp(int(downlimit), 0, 255);
    QVector<int> result;
    qint64 v = 255 - std::clamp(int(uplimit), 0, 255);
    do {
        result.append(int(v));
        v -= step;
    } while (v >= end);
    return result;
}

void AutoWireFrameStrokesTemplateData::binarizeLevel(const QImage &image, int level, QImage &out)
{
    if (out.size() != image.size() || out.format() != QImage::Format_Grayscale8)
        out = QImage(image.size(), QImage::Format_Grayscale8);
    if (out.isNull())
        return;
    const int w = image.width();
    const int h = image.height();
    const bool bytes = image.format() == QImage::Format_Grayscale8;
    for (int y = 0; y < h; ++y) {
        uchar *line = out.scanLine(y);
        if (bytes) {
            const uchar *in = image.constScanLine(y);
            for (int x = 0; x < w; ++x)
                line[x] = in[x] < level ? 0x00 : 0xFF;
        } else {
            const auto *in = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = int(in[x] & 0xFFu) < level ? 0x00 : 0xFF;
        }
    }
    whitenBorder(out);
}

void AutoWireFrameStrokesTemplateData::dropNodesAlongChords(CurveNodeList &nodes, double tolerance,
                                                            double maxChord)
{
    const int n = nodes.size();
    if (n < 4)
        return;
    CurveNode *node = nodes.data();
    int kept = 1;
    int anchor = 0;
    int i = 1;
    while (i < n - 1) {
        const double ax = node[anchor].x;
        const double ay = node[anchor].y;
        double reference = 0.0;
        bool aimed = false;
        double low = -M_PI;
        double high = M_PI;
        double reach = 0.0;
        int j = i;
        for (; j < n - 1; ++j) {
            const double dx = node[j].x - ax;
            const double dy = node[j].y - ay;
            const double r = std::hypot(dx, dy);
            if (r <= tolerance)
                continue;
            // A long chord next to a turn would bow the spline through the kept nodes outward.
            if (r < reach - tolerance || r > maxChord)
                break;
            double a = std::atan2(dy, dx);
            if (!aimed) {
                reference = a;
                aimed = true;
            }
            a -= reference;
            if (a > M_PI)
                a -= 2.0 * M_PI;
            else if (a < -M_PI)
                a += 2.0 * M_PI;
            if (a < low || a > high)
                break;
            const double spread = std::asin(std::min(1.0, tolerance / r));
            low = std::max(low, a - spread);
            high = std::min(high, a + spread);
            reach = std::max(reach, r);
        }
        // The node before the one that left the wedge ends the run; a run always moves on.
        const int end = std::max(i, j - 1);
        nodes[kept++] = node[end];
        anchor = end;
        i = end + 1;
    }
    nodes[kept++] = node[n - 1];
    nodes.resize(kept);
}

bool AutoWireFrameStrokesTemplateData::traceLevels(const QImage &image,
                                                   StrokesRenderContext &context,
                                                   QVector<vxGraphics> &out)
{
    const double minimum = clearing_level * ClearingScale;
    const int window = smoothness;
    const QVector<int> levelList = levels();
    // The blue channel alone: a quarter of the picture's bytes.
    QImage blue(image.size(), QImage::Format_Grayscale8);
    if (blue.isNull())
        return true;
    for (int y = 0; y < image.height(); ++y) {
        const auto *in = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        uchar *line = blue.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            line[x] = uchar(in[x] & 0xFFu);
    }
    // The pixel edges each level's contours run along, specks included: a pair of neighbours, the
    // border counted as white, is crossed by the levels above the darker and up to the brighter.
    // One pass over the picture tells how the contours are spread over the levels before any is
    // walked.
    std::vector<qint64> edgesOf(258, 0);
    {
        const int w = blue.width();
        const int h = blue.height();
        const auto cross = [&edgesOf](int a, int b) {
            if (a == b)
                return;
            ++edgesOf[size_t(std::min(a, b)) + 1];
            --edgesOf[size_t(std::max(a, b)) + 1];
        };
        for (int y = 1; y + 1 < h; ++y) {
            const uchar *line = blue.constScanLine(y);
            const uchar *below = y + 2 < h ? blue.constScanLine(y + 1) : nullptr;
            cross(255, line[1]);
            for (int x = 1; x + 1 < w; ++x) {
                cross(line[x], x + 2 < w ? line[x + 1] : 255);
                cross(line[x], below ? below[x] : 255);
                if (y == 1)
                    cross(255, line[x]);
            }
        }
        for (size_t l = 1; l < edgesOf.size(); ++l)
            edgesOf[l] += edgesOf[l - 1];
    }
    // The edges of the levels from each one on.
    std::vector<qint64> edgesFrom(size_t(levelList.size()) + 1, 0);
    for (int i = levelList.size() - 1; i >= 0; --i)
        edgesFrom[size_t(i)] = edgesFrom[size_t(i) + 1] + edgesOf[size_t(levelList.at(i))];

    // The node budget is shared by the levels: each may take what is left over the levels still
    // to come. A picture whose levels ask for more than the budget, judged from the nodes the
    // levels traced so far kept for their edges, traces fewer levels, spread evenly over the rest
    // of the grey range, so that every part of the page keeps its contours. A level still past its
    // share is thinned evenly over the page: it keeps every other of its contours, then every
    // fourth and so on, counted in the order they are traced, instead of the rows traced first.
    qint64 budget = nodeBudget;
    qint64 share = 0;
    qint64 levelNodes = 0;
    int levelStart = 0;
    int candidates = 0;
    int stride = 1;
    QVector<int> levelOrder;
    bool thinned = false;
    bool cancelled = false;
    bool trimmed = false;
    bool skipping = false;
    bool skipLevel = false;
    double spread = 0.5;
    // The nodes the traced levels kept, the thinned ones counted whole, for their edges.
    double tracedNodes = 0.0;
    double tracedEdges = 0.0;
    // The share of the steps left each traced level may walk.
    double stepPart = 1.0;
    const auto startLevel = [&](int index) {
        levelNodes = 0;
        levelStart = out.size();
        candidates = 0;
        stride = 1;
        levelOrder.resize(0);
        thinned = false;
        skipLevel = false;
        if (index >= levelList.size())
            return;
        const int left = levelList.size() - index;
        share = budget / left;
        stepPart = left;
        // The edges of the levels still to trace are about the steps their walks take.
        const double edges = double(edgesFrom[size_t(index)]);
        const double stepsLeft = double(MaxLevelSteps - lastStepCount);
        const double predicted = tracedEdges > 0.0 ? tracedNodes / tracedEdges * edges : 0.0;
        // A little over the budgets is left to the thinning and the step shares of single
        // levels.
        if (!skipping && !(predicted > LevelSkipMargin * double(budget)) &&
            !(edges > LevelSkipMargin * stepsLeft))
            return;
        skipping = true;
        double part = predicted > double(budget) ? double(budget) / predicted : 1.0;
        if (edges > stepsLeft)
            part = std::min(part, stepsLeft / edges);
        spread += part;
        if (spread < 1.0) {
            skipLevel = true;
            return;
        }
        spread -= 1.0;
        stepPart = std::max(1.0, part * left);
        share = qint64(double(budget) / stepPart);
    };
    // Keeps the level's contours whose order falls on the doubled stride.
    const auto thinLevel = [&] {
        stride *= 2;
        thinned = true;
        int k = levelStart;
        levelNodes = 0;
        int kept = 0;
        for (int i = 0; i < levelOrder.size(); ++i) {
            if (levelOrder.at(i) % stride != 0)
                continue;
            levelNodes += out.at(levelStart + i).as<CurveData>()->nodes.size();
            levelOrder[kept++] = levelOrder.at(i);
            std::swap(out[k++], out[levelStart + i]);
        }
        levelOrder.resize(kept);
        out.resize(k);
    };
    startLevel(0);
    const vxGraphics scratch = CurveData::fromNodes({}, false, Qt::black, QColor(0, 0, 0, 0));
    auto *work = scratch.as<CurveData>();
    work->setClosed(true);
    const auto receive = [&](int, const TracedContour &contour) {
        if (context.cancelled()) {
            cancelled = true;
            return false;
        }
        if (contour.points.size() < 5)
            return true;
        // Smoothing averages neighbouring points, so it never widens their extent: a contour
        // whose points already fit within the minimal size is dropped unbuilt.
        double left = contour.points.first().x(), right = left;
        double top = contour.points.first().y(), bottom = top;
        for (const QPointF &p : contour.points) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        if (right - left <= minimum && bottom - top <= minimum)
            return true;
        // A contour off the thinned level's stride is not built at all.
        const int order = candidates++;
        if (order % stride != 0)
            return true;
        // Built in a curve kept for the whole trace: the contour's own nodes, six times those
        // that are kept, are neither allocated nor copied per contour.
        CurveNodeList &nodes = work->nodes;
        nodes.resize(contour.points.size());
        CurveNode *node = nodes.data();
        for (const QPointF &p : contour.points)
            *node++ = CurveNode(p, NodeKind::Spline);
        if (window != 0)
            work->smoothNodes(window, 3);
        work->refresh();
        const QRectF r = work->boundingRect();
        if (r.width() <= minimum && r.height() <= minimum)
            return true;
        // Unsmoothed contours keep their corners, which longer chords would round off.
        if (window >= 2)
            dropNodesAlongChords(nodes, ChordTolerance, MaxChord);
        const qint64 size = nodes.size();
        while (levelNodes > 0 && levelNodes + size > share) {
            thinLevel();
            if (order % stride != 0)
                return true;
        }
        if (size > share) {
            thinned = true;
            return true;
        }
        // Its segments are made once its nodes are mapped onto the form, not here as well.
        vxGraphics curve = CurveData::fromNodes(nodes, true, Qt::black, QColor(0, 0, 0, 0));
        levelNodes += size;
        levelOrder.append(order);
        out.append(curve);
        return true;
    };
    const auto levelDone = [&](int index, bool finished) {
        lastLevelCounts.append(levelOrder.size());
        budget -= levelNodes;
        lastNodeCount += levelNodes;
        if (!skipLevel) {
            lastTracedLevels.append(levelList.at(index));
            tracedNodes += double(levelNodes) * stride;
            tracedEdges += double(edgesOf[size_t(levelList.at(index))]);
        }
        if (cancelled || context.cancelled()) {
            cancelled = true;
            return false;
        }
        if ((!finished || thinned || skipLevel) && !trimmed) {
            trimmed = true;
            qCWarning(lcRender) << "outlines trimmed from level" << levelList.at(index)
                                << ": the picture has more contours than a render keeps";
        }
        startLevel(index + 1);
        return true;
    };
    traceLevelRegions(blue, levelList, receive, levelDone, MaxLevelSteps, &lastStepCount,
                      [&](int, qint64 stepsLeft) {
                          return skipLevel ? 0 : qint64(double(stepsLeft) / stepPart);
                      });
    return !cancelled;
}

// Walks -------------------------------------------------------------------------------------------

namespace {

inline QPointF heading(double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return QPointF(std::cos(a), -std::sin(a));
}

inline int blueAt(const quint8 *raster, qsizetype stride, const QPoint &p)
{
    return raster[p.y() * stride + p.x()];
}

} // namespace

std::vector<int> AutoWireFrameStrokesTemplateData::nearestSources(int from, int to, bool vertical)
{
    // A picture with alpha takes the path of the pictures the walks scale; an opaque format
    // takes another, which rounds some rows otherwise.
    QImage line(vertical ? 1 : from, vertical ? from : 1, QImage::Format_ARGB32);
    auto *bits = reinterpret_cast<quint32 *>(line.bits());
    const qsizetype step = vertical ? line.bytesPerLine() / qsizetype(sizeof(quint32)) : 1;
    for (int i = 0; i < from; ++i)
        bits[i * step] = 0xFF000000u | quint32(i);
    const QImage scaled = line.scaled(vertical ? 1 : to, vertical ? to : 1, Qt::IgnoreAspectRatio,
                                      Qt::FastTransformation);
    std::vector<int> sources(size_t(std::max(0, to)), 0);
    if (scaled.width() != (vertical ? 1 : to) || scaled.height() != (vertical ? to : 1))
        return {};
    for (int i = 0; i < to; ++i) {
        const QRgb p = vertical ? scaled.pixel(0, i) : scaled.pixel(i, 0);
        sources[size_t(i)] = std::clamp(int(p & 0xFFFFFFu), 0, from - 1);
    }
    return sources;
}

namespace {

// A transparent 32-bit picture in zeroed memory from the system: the pages the walks never paint
// are neither cleared nor touched (the overlay is up to 64 MB, and clearing it cost as much as
// painting the walks).
QImage transparentPicture(int w, int h)
{
    const qsizetype bytesPerLine = qsizetype(w) * 4;
    void *data = std::calloc(size_t(bytesPerLine) * size_t(h), 1);
    if (!data)
        return QImage();
    return QImage(
        static_cast<uchar *>(data), w, h, bytesPerLine, QImage::Format_ARGB32,
        [](void *p) { std::free(p); }, data);
}

} // namespace

bool AutoWireFrameStrokesTemplateData::walkStrokes(const QImage &picture,
                                                   StrokesRenderContext &context,
                                                   QVector<vxGraphics> &out)
{
    // The raster below reads 32-bit pixels, with alpha or (RGB32) opaque.
    const bool opaqueFormat = picture.format() == QImage::Format_RGB32;
    const QImage image = picture.format() == QImage::Format_ARGB32 || opaqueFormat
                             ? picture
                             : picture.convertToFormat(QImage::Format_ARGB32);
    const double w = image.width();
    const double h = image.height();
    double z = std::max(1.0, detailing / 100.0);
    z = std::min({z, MaxWalkScale, std::max(1.0, std::sqrt(double(MaxWalkPixels) / (w * h)))});
    // Qt scales in 16.16 fixed point: past 32,767 pixels a scaled raster is garbage (a picture
    // 20,000 pixels wide walked at twice its size filled its right part with phantom walks).
    z = std::max(1.0, std::min(z, MaxScaledSide / std::max(w, h)));
    // Scaled once: the walks brighten it, and walks thinned out past the budget start again from
    // it as it was, the pixels the first walks brightened put back (a copy of the whole raster
    // costs more than all the walks' pixels). The walks read and brighten the blue alone: the
    // raster keeps a byte a pixel, a quarter of the memory it took as 32-bit pixels, and is made
    // in the pass that picks the seeds.
    const int rasterWidth = int(w * z);
    const int rasterHeight = int(h * z);
    if (rasterWidth <= 0 || rasterHeight <= 0)
        return true;
    // Scaling blends a pixel that is not opaque over transparent black: the blue of such a
    // picture is read from Qt's scaling itself (a picture from a file with an alpha channel, at a
    // detailing above 100).
    bool opaque = true;
    for (int y = 0; y < image.height() && opaque && !opaqueFormat; ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            opaque = opaque && line[x] >= 0xFF000000u;
    }
    const bool scaledByQt =
        !opaque && (rasterWidth != image.width() || rasterHeight != image.height());
    const QImage source =
        scaledByQt
            ? image.scaled(rasterWidth, rasterHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                  .convertToFormat(QImage::Format_ARGB32)
            : image;
    if (source.isNull())
        return true;
    const std::vector<int> sourceX = nearestSources(source.width(), rasterWidth, false);
    const std::vector<int> sourceY = nearestSources(source.height(), rasterHeight, true);
    if (sourceX.empty() || sourceY.empty())
        return true;
    const qsizetype rasterStride = rasterWidth;
    // Every byte is written where the seeds are picked: zeros first would be a pass for nothing.
    const std::unique_ptr<quint8[]> rasterPixels(
        new (std::nothrow) quint8[size_t(rasterStride) * size_t(rasterHeight)]);
    if (!rasterPixels)
        return true;
    quint8 *rasterBits = rasterPixels.get();
    const QRect rasterRect(0, 0, rasterWidth, rasterHeight);
    std::vector<std::pair<quint32, quint8>> brightened;
    bool keepBrightened = true;

    // The painter leaves pixels past 32,767 untouched, as the scaling above garbles them.
    const double o = std::min(
        {3.0, std::sqrt(double(MaxOverlayPixels) / (w * h)), MaxScaledSide / std::max(w, h)});
    const int overlayWidth = std::max(1, int(w * o));
    const int overlayHeight = std::max(1, int(h * o));
    QImage overlay = transparentPicture(overlayWidth, overlayHeight);
    if (overlay.isNull())
        return true;
    QPainter painter;
    const double penWidth = std::isfinite(base_width) ? base_width * ClearingScale : 0.0;
    const auto beginPainting = [&] {
        painter.begin(&overlay);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setTransform(QTransform::fromScale(overlay.width() / w, overlay.height() / h));
        painter.setPen(QPen(Qt::black, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
    };
    beginPainting();

    int divisor[256];
    for (int b = 0; b < 256; ++b)
        divisor[b] = int((b + 1.0) * (b + 1.0) / 256.0 + 2.0);
    // Any pixel may be a seed: appended inline rather than by a call each.
    std::vector<QPoint> seeds;
    for (int y = 0; y < rasterHeight; ++y) {
        const auto *in =
            reinterpret_cast<const quint32 *>(source.constScanLine(sourceY[size_t(y)]));
        quint8 *line = rasterBits + y * rasterStride;
        for (int x = 0; x < rasterWidth; ++x) {
            const quint8 blue = quint8(in[sourceX[size_t(x)]] & 0xFFu);
            line[x] = blue;
            if (std::rand() % divisor[blue] == 0)
                seeds.emplace_back(x, y);
        }
    }
    const QRect inner(QPoint(2, 2), QPoint(rasterWidth - 3, rasterHeight - 3));
    std::rand();
    std::rand();

    // A turn that is not a number would leave the walk nowhere.
    const double turn = std::isfinite(angle) ? angle : 45.0;
    const double scatter = std::isfinite(dispersion) ? dispersion : 0.0;
    const qint64 maxNodes = qint64(std::clamp(int(depth), 0, MaxDepth)) * 100;
    // Walks start at whole degrees and whole turns keep them there: their headings come from a
    // table of the same values, which saves the three sines and cosines of every step.
    constexpr int TableDegrees = 720;
    QVector<QPointF> headings(2 * TableDegrees + 1);
    for (int d = -TableDegrees; d <= TableDegrees; ++d)
        headings[d + TableDegrees] = heading(d);
    const auto headingOf = [&headings](double degrees) {
        if (degrees >= -TableDegrees && degrees <= TableDegrees && degrees == std::floor(degrees))
            return headings.at(int(degrees) + TableDegrees);
        return heading(degrees);
    };
    const qint64 budget = std::max<qint64>(0, std::min(nodeBudget, MaxWalkNodes));
    qint64 steps = 0;
    CurveNodeList nodes;
    CurveNodeList refit;
    // While the walks may still pass the budget, their lines wait (within a bound) to be painted:
    // painting costs about half a walk, and walks started again over a thinned set are painted
    // afresh anyway.
    const qint64 maxPendingPoints = std::min<qint64>(8 * budget, qint64(1) << 23);
    QPolygonF line;
    QVector<int> lineEnds;
    bool deferPainting = true;
    bool painted = false;
    const auto paintPending = [&] {
        painted = painted || !lineEnds.isEmpty();
        int start = 0;
        for (const int end : qAsConst(lineEnds)) {
            painter.drawPolyline(line.constData() + start, end - start);
            start = end;
        }
        line.resize(0);
        lineEnds.resize(0);
    };
    StrokeOutlineFitter fitter;
    const vxGraphics scratch = CurveData::fromNodes({}, false, Qt::black, QColor(0, 0, 0, 0));
    auto *work = scratch.as<CurveData>();
    // Walks from one seed, brightening the raster and painting the overlay; `kept` points at the
    // nodes the walk keeps, or is null when it is too short to keep.
    const CurveNodeList *kept = nullptr;
    // Steps from one seed along its heading, brightening the raster, and leaves the positions
    // it passed in `nodes`.
    const auto step = [&](const QPoint &seed, double h) {
        QPointF p(seed);
        QPoint last = p.toPoint();
        nodes.resize(0);
        // Every step moves the position by one pixel, so a walk that stays inside ends by its
        // length long before this.
        for (qint64 steps = 4 * maxNodes + 16; inner.contains(p.toPoint()) && steps > 0; --steps) {
            const QPointF l = headingOf(h - 45.0);
            const QPointF r = headingOf(h + 45.0);
            const QPointF f = headingOf(h);
            const int bl = blueAt(rasterBits, rasterStride, (p + l).toPoint());
            const int br = blueAt(rasterBits, rasterStride, (p + r).toPoint());
            const int bf = blueAt(rasterBits, rasterStride, (p + f).toPoint());
            if (bl < br && bl < bf) {
                p += l;
                h = std::fmod(h - turn, 360.0);
            } else if (br < bl && br < bf) {
                p += r;
                h = std::fmod(h + turn, 360.0);
            } else {
                p += f;
            }
            const QPoint n = p.toPoint();
            if (n == last)
                continue;
            last = n;
            if (!rasterRect.contains(n))
                break;
            const qsizetype at = n.y() * rasterStride + n.x();
            const int u = std::min(255, int(int(rasterBits[at]) * 1.1));
            if (keepBrightened)
                brightened.emplace_back(quint32(at), rasterBits[at]);
            rasterBits[at] = quint8(u);
            if (u == 255)
                break;
            nodes.append(CurveNode(n.x() / z, n.y() / z, NodeKind::Spline));
            if (nodes.size() > maxNodes)
                break;
        }
    };
    const auto walk = [&](const QPoint &seed) {
        kept = nullptr;
        step(seed, std::rand() % 360);
        steps += nodes.size();
        if (nodes.size() < 5)
            return;
        // Smoothed in a curve kept for all the walks, its nodes swapped in: a walk's nodes are
        // neither allocated nor copied for it. Only the nodes are read after, so the curve's
        // segments are not made either.
        auto *c = work;
        c->nodes.swap(nodes);
        c->smoothNodes(smoothness, 3);
        // The smoothed nodes lie a pixel or less apart: the line through them is the spline's
        // path to a fraction of a pixel, and stroking it costs a fraction of offsetting the
        // path's cubic segments (most of a walk's time on a photograph).
        const int from = line.size();
        line.resize(from + c->nodes.size());
        QPointF *to = line.data() + from;
        for (const CurveNode &n : qAsConst(c->nodes))
            *to++ = n.point();
        lineEnds.append(line.size());
        if (!deferPainting || line.size() > maxPendingPoints)
            paintPending();

        refit.resize(0);
        fitter.fit(c->nodes, 1.0, 1.0, refit);
        if (scatter > 0.0) {
            vxGraphics scattered = CurveData::fromNodes(refit, false, Qt::black, Qt::transparent);
            scattered.as<CurveData>()->scatter(scatter);
            refit = scattered.as<CurveData>()->nodes;
        }
        if (refit.size() >= c->nodes.size())
            std::swap(refit, c->nodes);
        if (refit.size() > 1)
            kept = &refit;
    };

    // A picture that asks for many times the steps a render keeps would walk the whole budget
    // only to start again thinned out: every ProbeStride-th seed, over the whole picture, steps
    // alone first (no smoothing, fitting or painting, a small part of a walk's cost, and no draw
    // from the random headings, so the walks that follow are those they always were), and when
    // they foretell more than ProbeMargin times the steps the walks go thinned out at once. Walks
    // that far apart hardly cross the pixels the others brightened, so they foretell more steps
    // than the walks take together; the margin keeps a picture within the budgets walked whole.
    bool overBudget = false;
    {
        // Once the steps foretold pass the margin the rest need not step: the probe itself is
        // held to a small part of the step budget.
        const double probeBound = ProbeMargin * double(MaxWalkSteps) / ProbeStride;
        qint64 probed = 0;
        for (qint64 i = 0; i < qint64(seeds.size()) && !overBudget; i += ProbeStride) {
            step(seeds[size_t(i)], double((i / ProbeStride) * 37 % 360));
            probed += nodes.size();
            overBudget = double(probed) > probeBound;
        }
        lastStepCount = probed;
        for (auto b = brightened.rbegin(); b != brightened.rend(); ++b)
            rasterBits[b->first] = b->second;
        brightened.clear();
    }
    // Every seed walks while the walks fit the budgets, so a picture within them is walked as it
    // always was.
    qint64 spent = 0;
    for (const QPoint &seed : seeds) {
        if (overBudget)
            break;
        if (context.cancelled()) {
            painter.end();
            return false;
        }
        walk(seed);
        if (steps > MaxWalkSteps) {
            overBudget = true;
            break;
        }
        if (!kept)
            continue;
        spent += kept->size();
        if (spent > budget) {
            overBudget = true;
            break;
        }
        out.append(CurveData::fromNodes(*kept, false, Qt::black, QColor(0, 0, 0, 0)));
    }
    // Past the budget the walks start again from a fresh raster, each seed walking only while the
    // nodes kept and the steps walked so far stay within its share of the budgets: the walks thin
    // out evenly over the whole picture instead of covering its top alone.
    if (!overBudget) {
        paintPending();
    } else {
        line.resize(0);
        lineEnds.resize(0);
        deferPainting = false;
        lastStepCount += steps;
        qCWarning(lcRender) << "outline walks thinned out: the picture asks for more nodes or"
                            << "steps than a render keeps";
        out.clear();
        // Walks sent thinned out at once painted nothing: the overlay, up to 64 MB, is clear.
        if (painted) {
            painter.end();
            overlay = transparentPicture(overlayWidth, overlayHeight);
            if (overlay.isNull())
                return true;
            beginPainting();
        }
        for (auto b = brightened.rbegin(); b != brightened.rend(); ++b)
            rasterBits[b->first] = b->second;
        std::vector<std::pair<quint32, quint8>>().swap(brightened);
        keepBrightened = false;
        spent = 0;
        steps = 0;
        const qint64 count = qint64(seeds.size());
        for (qint64 i = 0; i < count; ++i) {
            if (spent * count > budget * (i + 1) || steps * count > MaxWalkSteps * (i + 1))
                continue;
            if (context.cancelled()) {
                painter.end();
                return false;
            }
            walk(seeds[size_t(i)]);
            if (!kept || spent + kept->size() > budget)
                continue;
            spent += kept->size();
            out.append(CurveData::fromNodes(*kept, false, Qt::black, QColor(0, 0, 0, 0)));
        }
    }
    lastNodeCount = spent;
    lastStepCount += steps;
    painter.end();
    imageCache = overlay;
    imageCacheValid = true;
    return true;
}
