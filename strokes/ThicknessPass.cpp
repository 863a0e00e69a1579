#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "model/ClassFamilies.h"
#include "model/PictData.h"
#include "model/ProgressClock.h"
#include "model/WorkerThreads.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/MappedNodeBudget.h"
#include "strokes/PictureSampler.h"
#include "strokes/StrokeUnits.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

namespace {

constexpr QRgb WhiteRgb = 0xffffffu;
constexpr qint32 RandomSeed = 100174;
// Strokes a thread takes at a time when the pass is split over threads: few enough that the
// threads finish together, enough that taking them costs nothing.
constexpr int StrokesPerShare = 16;
// Share of a template's 100 progress units that this pass reports.
constexpr int ProgressShare = 50;
constexpr qint64 ProgressIntervalMs = 100;
// More samples than this on one stroke could only come from a damaged curve or density; the
// width function would take gigabytes.
constexpr double MaxSamples = 1.0e6;
// Strokes packed far closer than a picture's pixels (a spacing from a damaged file, a kind at its
// node bound over a small picture) would take a sample a point each, hundreds of megabytes of
// width nodes that read the same pixels again and again. Past this many samples a pixel of the
// thickness picture, and past two a node the template may map at each of the document's pixels
// a point, every stroke of the template gets fewer in the same proportion. Fine lines over a
// small picture at the document's resolution stay well within both.
constexpr double SamplesPerPicturePixel = 64.0;
constexpr double MinSampleBudget = 2.0 * double(MappedNodeBudget::MaxPerTemplate);

const QImage &imageOf(const vxGraphics &picture)
{
    static const QImage none;
    return isPicture(picture) ? PictData::image(picture) : none;
}

void reportProgress(StrokesGroupData *group, int counter, int total)
{
    if (!group || total <= 0)
        return;
    if (!ProgressClock::due(ProgressIntervalMs))
        return;
    group->progress.report(int(qint64(counter) * ProgressShare / total));
}

// The raster mask as the pass reads it: only set up when the group's mask takes part.
struct MaskReader
{
    const QImage *mask = nullptr;
    const QImage *target = nullptr;
    QRectF rect;
    bool inverted = false;

    bool on() const { return mask != nullptr; }

    // The masking value v at a pixel position: high where the strokes are masked.
    int value(const QPointF &pixel) const
    {
        const int outside = inverted ? 0 : 255;
        if (!rect.contains(pixel))
            return outside;
        const int maskAlpha = PictureSampler::alphaAt(*mask, int(pixel.x() - rect.x()),
                                                      int(pixel.y() - rect.y()), -1);
        // A rectangle larger than the mask picture has no mask there: read it as outside.
        if (maskAlpha < 0)
            return outside;
        // Where there is no target pixel (no target image in previews) it does not mask.
        const int targetAlpha =
            PictureSampler::alphaAt(target, int(pixel.x()), int(pixel.y()), 255);
        return std::max(maskAlpha, 255 - targetAlpha);
    }
};

// Brightness curve of the width modes, on the grey value.
int shapeGrey(int grey, int widthMode)
{
    const double g = grey / 256.0;
    switch (widthMode) {
    case 1:
        return int(g * g * 256.0);
    case 2:
        return int((1.0 - (1.0 - g) * (1.0 - g)) * 256.0);
    default:
        return grey;
    }
}

// The weighted sum 11 R + 16 G + 5 B of every pixel of a picture, stored column after column. A
// stroke running down the page reads a pixel per row: read from the picture's rows, every sample
// costs a cache line and often a page of its own, read from the columns a line serves many
// samples. The sum gives the grey as PictureSampler::grey does: sum / 32, or (WhiteSum - sum) / 32
// when the channel is inverted.
struct ColumnSums
{
    qint64 imageKey = 0;
    int width = 0;
    int height = 0;
    // Every sum is written when they are made: no zeros first.
    std::unique_ptr<quint16[]> sums;

    int at(int x, int y) const { return sums[size_t(x) * size_t(height) + size_t(y)]; }
};
constexpr int WhiteSum = 255 * 32;
// Larger pictures are read from their rows: the sums would take half as much memory again.
constexpr qint64 MaxColumnSumsPixels = qint64(1) << 26;

std::shared_ptr<const ColumnSums> buildColumnSums(const QImage &image)
{
    auto made = std::make_shared<ColumnSums>();
    made->imageKey = image.cacheKey();
    made->width = image.width();
    made->height = image.height();
    const int w = made->width;
    const int h = made->height;
    made->sums.reset(new (std::nothrow) quint16[size_t(w) * size_t(h)]);
    if (!made->sums)
        return nullptr;
    quint16 *out = made->sums.get();
    const uchar *bits = image.constBits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    // In tiles, so that the rows read and the columns written both stay in the cache.
    constexpr int Tile = 64;
    for (int x0 = 0; x0 < w; x0 += Tile) {
        const int x1 = std::min(w, x0 + Tile);
        for (int y0 = 0; y0 < h; y0 += Tile) {
            const int y1 = std::min(h, y0 + Tile);
            for (int y = y0; y < y1; ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(bits + y * bytesPerLine);
                for (int x = x0; x < x1; ++x) {
                    const QRgb c = line[x];
                    out[size_t(x) * size_t(h) + size_t(y)] =
                        quint16(qRed(c) * 11 + qGreen(c) * 16 + qBlue(c) * 5);
                }
            }
        }
    }
    return made;
}

// The column sums of a 32-bit picture, made once for the renders that read it: templates
// rendering side by side on several threads share them, and the last two pictures are kept.
std::shared_ptr<const ColumnSums> columnSumsOf(const QImage &image)
{
    static std::mutex mutex;
    static std::shared_ptr<const ColumnSums> kept[2];
    const qint64 key = image.cacheKey();
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto &entry : kept) {
        if (entry && entry->imageKey == key && entry->width == image.width() &&
            entry->height == image.height())
            return entry;
    }
    kept[1] = std::move(kept[0]);
    kept[0] = buildColumnSums(image);
    return kept[0];
}

// Whether a stroke from `from` to `to` on the page runs more down the picture than across it.
bool runsDown(const PictureSampler &sampler, double fromX, double fromY, double toX, double toY)
{
    double ax, ay, bx, by;
    sampler.pixelOf(fromX, fromY, ax, ay);
    sampler.pixelOf(toX, toY, bx, by);
    return std::abs(by - ay) > std::abs(bx - ax);
}

} // namespace

void StrokesTemplateData::applyThickness(StrokesRenderContext &context,
                                         const QVector<vxGraphics> &strokes)
{
    PictureSampler sampler;
    sampler.setSource(context.sourcePicture);
    const vxGraphics &thicknessPicture = thickness_pict ? thickness_pict : context.sourcePicture;
    const QImage &thicknessPixels = imageOf(thicknessPicture);
    const PictureSampler::ImageView thicknessImage = PictureSampler::view(thicknessPixels);
    // Greys read before serve again while the picture, its place and the channel inversion are
    // what they were.
    ThicknessGreys &greys = thicknessGreys;
    if (greys.picture != thicknessPicture.data() || greys.imageKey != thicknessPixels.cacheKey() ||
        greys.toPixels != sampler.toPixels() || greys.invert != channel_invert) {
        greys.samples.clear();
        greys.picture = thicknessPicture.data();
        greys.imageKey = thicknessPixels.cacheKey();
        greys.toPixels = sampler.toPixels();
        greys.invert = channel_invert;
    }
    // What this pass read: strokes it samples otherwise, or no longer has, drop out.
    QHash<quint32, QByteArray> greysRead;
    greysRead.reserve(strokes.size());
    const PictureSampler::ImageView basreliefImage =
        PictureSampler::view(imageOf(basrelief_pict ? basrelief_pict : context.sourcePicture));

    const double base = base_width * context.thicknessMul;
    const double span = (multiplier - base_width) * context.thicknessMul;
    const double taper = null_tails_count * StrokeUnits::PointsPerMm;
    const bool readsPicture = channel_mode >= 0 && channel_mode <= 2;
    const bool basrelief = enbl_basrelief && (passMask & Invalidation::PassBasrelief);
    const double randomScale = bsrf_random * 0.283 * 0.0001;
    // A multiplier of 0 or below gives no smoothing window (the root of a negative one is NaN).
    const double windowScale = context.intervalMul > 0.0 ? std::sqrt(context.intervalMul) : 0.0;

    MaskReader mask;
    if (context.mask && context.mask->mask_enabled && isPicture(context.mask->maskPicture)) {
        mask.mask = &PictData::image(context.mask->maskPicture);
        mask.target = context.image;
        mask.rect = context.mask->mask_map_rect;
        mask.inverted = context.mask->invert_mask;
    }

    // The variable part of the width for every grey value a picture can give: the width curve,
    // the inversion and the threshold depend on the grey alone.
    double variablePart[256];
    for (int grey = 0; grey < 256; ++grey) {
        int G = shapeGrey(grey, width_mode);
        if (!invert_wdth)
            G = 255 - G;
        double k = 0.0;
        if (null_in_cut == 0) {
            k = G * span / 255.0;
        } else if (null_in_cut == 1 && G >= uplimit) {
            // With the threshold at white the ramp has no length: white gets the full width.
            k = uplimit >= 255 ? span : (G - uplimit) * span / (255.0 - uplimit);
        }
        variablePart[grey] = k;
    }
    // Loop invariants as locals: the sample loop stores into width nodes, and the compiler would
    // otherwise reload every member after each store.
    const bool invertChannel = channel_invert;
    const double rise = bsrf_rise;
    const double randomAmount = bsrf_random;
    const PictureSampler pixels = sampler;

    // Strokes running down the picture read it from its columns, when it is one that the
    // samples read directly and some stroke runs that way.
    std::shared_ptr<const ColumnSums> columns;
    if (readsPicture && thicknessImage.bits && !basrelief && !mask.on() &&
        qint64(thicknessImage.width) * thicknessImage.height <= MaxColumnSumsPixels) {
        for (const vxGraphics &strokeHandle : strokes) {
            if (!isCurve(strokeHandle))
                continue;
            const CurveNodeList &nodes = strokeHandle.as<CurveData>()->nodes;
            if (nodes.size() >= 2 && runsDown(pixels, nodes.first().x, nodes.first().y,
                                              nodes.last().x, nodes.last().y)) {
                columns = columnSumsOf(thicknessPixels);
                break;
            }
        }
    }
    const ColumnSums *columnSums = columns.get();
    // Node buffers the last render's strokes left, for new width functions made on this thread;
    // what is left over (fewer strokes than before) goes with the pass.
    std::vector<CurveNodeList> spare;
    spare.swap(spareWidthNodes);
    const auto newWidthFunction = [&spare](int n) {
        const vxGraphics function = CurveData::create(spare.empty() ? n : 0);
        if (!spare.empty()) {
            function.as<CurveData>()->nodes.swap(spare.back());
            spare.pop_back();
        }
        return function;
    };

    StrokesGroupData *group = StrokesGroupData::fromHandle(parent());
    qint32 randomState = RandomSeed;
    std::atomic<int> counter{0};
    const int total = strokes.size();
    const QHash<quint32, QByteArray> &greysKept = greys.samples;

    // Strokes are independent of each other but for the random bas-relief displacement, whose
    // numbers follow one another from stroke to stroke.
    const bool serial = (basrelief && randomAmount > 0.0) || total < 2 * StrokesPerShare ||
                        WorkerThreads::count() < 2;
    const int shares = (total + StrokesPerShare - 1) / StrokesPerShare;
    // The lengths tell the samples of the whole template before any is taken, size the width
    // functions made below and serve the sampling after: measured once, on the helpers when
    // there are several, as they walk every segment of the page.
    std::vector<double> lengths(static_cast<size_t>(total), -1.0);
    double thinning = 1.0;
    if (span != 0.0) {
        const auto measure = [&](int i) {
            const vxGraphics &strokeHandle = strokes.at(i);
            if (!isCurve(strokeHandle))
                return;
            CurveData *stroke = strokeHandle.as<CurveData>();
            int index = 0;
            CubicSegment first;
            if (stroke->nodeCount() >= 2 && stroke->widthFunctionEnabled() &&
                stroke->nextSegment(index, first))
                lengths[size_t(i)] = stroke->length(5);
        };
        if (serial) {
            for (int i = 0; i < total && !context.cancelled(); ++i)
                measure(i);
        } else {
            WorkerThreads::forEachShared(shares, [&](int share) {
                const int end = std::min(total, (share + 1) * StrokesPerShare);
                for (int i = share * StrokesPerShare; i < end && !context.cancelled(); ++i)
                    measure(i);
            });
        }
        if (context.cancelled())
            return;
        if (readsPicture && thicknessImage.bits) {
            double wanted = 0.0;
            for (const double length : lengths) {
                const double samples = length * context.pixelsPerPoint;
                if (samples >= 2.0)
                    wanted += std::min(samples, MaxSamples);
            }
            const double budget = std::max(MinSampleBudget * std::max(1, context.pixelsPerPoint),
                                           SamplesPerPicturePixel * double(thicknessImage.width) *
                                               double(thicknessImage.height));
            if (wanted > budget)
                thinning = budget / wanted;
        }
    }
    const auto sampleCount = [&](double length) {
        const double samples = std::min(length * context.pixelsPerPoint, MaxSamples) * thinning;
        return samples >= 2.0 ? int(samples) : 2;
    };

    // One stroke: its width function, and in `read` the greys it read. `measured` is its length
    // when it was measured before, or below 0; `serial` when on the render's own thread, which
    // alone may take spare node buffers.
    const auto thicken = [&](const vxGraphics &strokeHandle, QHash<quint32, QByteArray> &read,
                             double measured, bool serial) {
        if (!isCurve(strokeHandle))
            return;
        CurveData *stroke = strokeHandle.as<CurveData>();
        if (stroke->nodeCount() < 2 || !stroke->widthFunctionEnabled())
            return;

        if (span == 0.0) {
            const vxGraphics function = CurveData::create(2);
            CurveData *constant = function.as<CurveData>();
            constant->nodes.append(
                CurveNode(0.0, base * StrokeUnits::PointsPerMm, NodeKind::Anchor));
            constant->nodes.append(
                CurveNode(0.0, base * StrokeUnits::PointsPerMm, NodeKind::Anchor));
            constant->refresh();
            stroke->setWidthFunction(function);
            return;
        }

        CurveSegments segments(strokeHandle);
        if (segments.count == 0)
            return;
        const int S = segments.count;
        // length() also leaves the length in the stroke, where the passes after this one read it.
        const double L = measured >= 0.0 ? measured : stroke->length(5);
        const int n = sampleCount(L);

        if (!isCurve(stroke->widthFunction()))
            stroke->setWidthFunction(serial ? newWidthFunction(n) : CurveData::create(n));
        CurveData *widths = stroke->widthFunction().as<CurveData>();
        widths->nodes.resize(n);
        CurveNode *node = widths->nodes.data();

        CurveSegments profile;
        const vxGraphics &profileCurve = stroke->widthProfile();
        if (isCurve(profileCurve))
            profile = CurveSegments(profileCurve);
        const int Sp = profile.count;

        bool tapersEnd = thick_cup == 0;
        if (thick_cup == 1)
            tapersEnd = (stroke->dynamicProperty("comp_thick").toInt() & 1) != 0;

        const bool plainStroke =
            !basrelief && !mask.on() && Sp == 0 && taper <= 0.0 && readsPicture;
        const quint32 strokeKey = stroke->ensureObjectId();
        QByteArray strokeGreys;
        bool known = false;
        if (plainStroke) {
            strokeGreys = greysKept.value(strokeKey);
            known = strokeGreys.size() == n;
            if (known) {
                // Read before: only the mapping to widths has changed.
                const auto *read = reinterpret_cast<const uchar *>(strokeGreys.constData());
                for (int i = 0; i < n; ++i) {
                    CurveNode &out = node[i];
                    out.x = 0.0;
                    out.y = (variablePart[read[i]] + base) * StrokeUnits::PointsPerMm;
                    out.state = NodeKind::Anchor;
                }
            } else {
                strokeGreys = QByteArray(n, Qt::Uninitialized);
            }
        }
        uchar *record =
            plainStroke && !known ? reinterpret_cast<uchar *>(strokeGreys.data()) : nullptr;

        // Plain doubles rather than point objects: the loop runs for every sample of the page.
        double d = 0.0;
        double previousX = 0.0;
        double previousY = 0.0;
        // The stroke's point at t, as CurveSegments::pointAt finds it, kept in locals: the loop
        // stores width nodes, and members of an object would be reloaded after every store.
        const CubicSegment *segmentData = segments.segmentList().constData();
        int loaded = -1;
        double ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0, dx = 0, dy = 0;
        // The loaded segment runs down the picture: its samples read the column sums.
        bool down = false;
        const double step = double(S) / n;
        // One loop body, compiled twice: with every feature, and without the optional ones (no
        // bas-relief, mask, profile or taper), which is how most strokes of a page are made.
        const auto sampleAll = [&](auto plainTag) {
            constexpr bool plain = decltype(plainTag)::value;
            for (int i = 0; i < n; ++i) {
                double t = step * i;
                if (std::abs(t - S) < 1e-4)
                    t = S;
                int segment = int(t);
                double u = t - segment;
                if (u == 0.0 && t > 0.0) {
                    --segment;
                    u = 1.0;
                }
                if (segment != loaded) {
                    loaded = segment;
                    const CubicSegment &c = segmentData[segment];
                    ax = c.a.x(), ay = c.a.y(), bx = c.b.x(), by = c.b.y();
                    cx = c.c.x(), cy = c.c.y(), dx = c.d.x(), dy = c.d.y();
                    if (plain)
                        down = columnSums &&
                               runsDown(pixels, dx, dy, ax + bx + cx + dx, ay + by + cy + dy);
                }
                const double x = ((ax * u + bx) * u + cx) * u + dx;
                const double y = ((ay * u + by) * u + cy) * u + dy;
                // The run length only serves the tapers.
                if (!plain && taper > 0.0 && i > 0) {
                    const double ex = x - previousX;
                    const double ey = y - previousY;
                    d += std::sqrt(ex * ex + ey * ey);
                }
                previousX = x;
                previousY = y;

                double V = 0.0;
                double sampleX = x;
                double sampleY = y;
                if (!plain && basrelief) {
                    double bx, by;
                    pixels.pixelOf(x, y, bx, by);
                    const QRgb value =
                        readsPicture ? pixels.pixelValue(basreliefImage, bx, by) : WhiteRgb;
                    const int g = PictureSampler::grey(value, invertChannel);
                    double random = 0.0;
                    if (randomAmount > 0.0) {
                        randomState = qint32(quint32(randomState) * 273419u + 7331341u);
                        random = (randomState % 10000) * randomScale;
                    }
                    V = g / 255.0 * rise + random;
                    const QPointF normal = segments.normalAt(t, 0.001);
                    const double length = std::hypot(normal.x(), normal.y());
                    if (length > 0.0) {
                        sampleX += normal.x() * (V / length);
                        sampleY += normal.y() * (V / length);
                    }
                }

                double px, py;
                pixels.pixelOf(sampleX, sampleY, px, py);
                if (plain && down) {
                    int x, y;
                    const int sum =
                        pixels.pixelIndex(columnSums->width, columnSums->height, px, py, x, y)
                            ? columnSums->at(x, y)
                            : WhiteSum;
                    const int grey = (invertChannel ? WhiteSum - sum : sum) / 32;
                    record[i] = uchar(grey);
                    CurveNode &out = node[i];
                    out.x = 0.0;
                    out.y = (variablePart[grey] + base) * StrokeUnits::PointsPerMm;
                    out.state = NodeKind::Anchor;
                    continue;
                }
                const QRgb value =
                    plain || readsPicture ? pixels.pixelValue(thicknessImage, px, py) : WhiteRgb;
                const int grey = PictureSampler::grey(value, invertChannel);
                double k = variablePart[grey];

                if (plain) {
                    record[i] = uchar(grey);
                    CurveNode &out = node[i];
                    out.x = 0.0;
                    out.y = (k + base) * StrokeUnits::PointsPerMm;
                    out.state = NodeKind::Anchor;
                    continue;
                }
                if (mask.on()) {
                    const int f = 255 - mask.value(QPointF(px, py));
                    if (f != 0)
                        k = k * f / 256.0;
                }
                if (Sp > 0)
                    k *= profile.pointAt(double(Sp) * i / n).y();
                if (taper > 0.0) {
                    if (d < taper)
                        k = k * d / taper;
                    // Chords of the samples may add up to a little more than the measured length.
                    if (d > L - taper && tapersEnd)
                        k = k * std::max(0.0, L - d) / taper;
                }

                CurveNode &out = node[i];
                out.x = V * StrokeUnits::PointsPerMm;
                out.y = (k + base) * StrokeUnits::PointsPerMm;
                out.state = NodeKind::Anchor;
            }
        };
        if (plainStroke) {
            if (!known)
                sampleAll(std::true_type());
            read.insert(strokeKey, strokeGreys);
        } else {
            sampleAll(std::false_type());
        }

        if (widths->nodeCount() > 1) {
            // A window wider than the nodes smooths no more; the bound keeps it an int.
            const double widest = widths->nodeCount();
            if (smooth_width > 0)
                widths->smoothNodes(int(std::min(windowScale * smooth_width, widest)), 2);
            // Without bas-relief every displacement is 0, and smoothing them changes nothing.
            if (bsrf_smoothness > 0 && basrelief)
                widths->smoothNodes(int(std::min(windowScale * bsrf_smoothness, widest)), 1);
            // Smoothing drops a first node that equals the second; the later passes read node i
            // as sample i, so the sample it stood for is put back.
            while (widths->nodeCount() < n)
                widths->nodes.prepend(widths->nodes.first());
            widths->refresh();
        }

        reportProgress(group, counter.fetch_add(1, std::memory_order_relaxed) + 1, total);
    };

    if (serial) {
        for (int i = 0; i < total; ++i) {
            if (context.cancelled())
                return;
            thicken(strokes.at(i), greysRead, lengths[size_t(i)], true);
        }
    } else {
        // Ids are handed out in the order of the strokes, as one thread would, before the
        // threads ask for them. The width functions the pass fills are made here too, on the
        // render's own thread: made on the helpers, they would come from the helpers' heaps
        // while the memory the last render freed stays in this thread's, and a page's worth of
        // them would be held twice.
        for (int i = 0; i < total; ++i) {
            const vxGraphics &strokeHandle = strokes.at(i);
            if (!isCurve(strokeHandle))
                continue;
            strokeHandle->ensureObjectId();
            CurveData *stroke = strokeHandle.as<CurveData>();
            // A width function the stroke has is filled in place; a stroke without a segment
            // gets none.
            if (lengths[size_t(i)] < 0.0 || isCurve(stroke->widthFunction()))
                continue;
            const int n = sampleCount(lengths[size_t(i)]);
            // Room only: the helpers write the nodes, so that the first touches of the memory
            // are shared out too.
            stroke->setWidthFunction(newWidthFunction(n));
        }
        std::vector<QHash<quint32, QByteArray>> shareGreys(static_cast<size_t>(shares));
        WorkerThreads::forEachShared(shares, [&](int share) {
            QHash<quint32, QByteArray> &read = shareGreys[size_t(share)];
            read.reserve(StrokesPerShare);
            const int end = std::min(total, (share + 1) * StrokesPerShare);
            for (int i = share * StrokesPerShare; i < end && !context.cancelled(); ++i)
                thicken(strokes.at(i), read, lengths[size_t(i)], false);
        });
        if (context.cancelled())
            return;
        for (const QHash<quint32, QByteArray> &read : shareGreys) {
            for (auto it = read.cbegin(); it != read.cend(); ++it)
                greysRead.insert(it.key(), it.value());
        }
    }
    greys.samples.swap(greysRead);
}
