/*
 * Turns the dark regions of the source picture into closed, filled curves in the unit square. A
 * trace crops the picture under the form, reduces it to region and outside pixels, applies the
 * raster and vector masks, then fits a curve to each contour and drops the small ones. The
 * properties, the XML and the older stream all fill the same fields. Changing a property or the
 * continuity window marks the base as dirty, and a cancelled trace is remembered so that prepare()
 * can ask for it again.
 */
#include "templates/TracedAreaTemplateData.h"

#include "curves/CurveData.h"
#include "curves/CurveFitter.h"
#include "model/LogCategories.h"
#include "model/ObjStreamReader.h"
#include "model/PictData.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/PictureSampler.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/PictureTracing.h"
#include "templates/TemplateFields.h"

#include <QDomElement>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace PictureTracing;

// Borrows its images, so it must not outlive the trace that fills it in. maskImage has to be set,
// as hidden() dereferences it; target may stay null. rect places the mask in source-picture
// pixels, which is why working-image positions go through workingToSource first.
struct TracedAreaTemplateData::RasterMask
{
    const QImage *maskImage = nullptr;
    const QImage *target = nullptr;
    QRectF rect;
    bool invert = false;
    QTransform workingToSource;

    // The raster mask as the continuity pass reads it, at a working-image pixel's centre.
    bool hidden(int x, int y) const
    {
        const QPointF pixel = workingToSource.map(QPointF(x + 0.5, y + 0.5));
        if (!rect.contains(pixel))
            return !invert;
        // The mask is read at one pixel per source pixel from the rect's corner. QRectF::contains
        // accepts the far edges, so an offset of 100 into a mask 100 pixels wide is held at column
        // 99.
        const int qx = std::clamp(int(pixel.x() - rect.left()), 0, maskImage->width() - 1);
        const int qy = std::clamp(int(pixel.y() - rect.top()), 0, maskImage->height() - 1);
        const int maskAlpha = PictureSampler::alphaAt(*maskImage, qx, qy, 0);
        const int targetAlpha =
            PictureSampler::alphaAt(target, int(pixel.x()), int(pixel.y()), 255);
        // Hidden when the mask's alpha is at least 240 or the target's is at most 15, since 255 -
        // 15 = 240.
        return std::max(maskAlpha, 255 - targetAlpha) >= 240;
    }
};

TracedAreaTemplateData::TracedAreaTemplateData()
{
    caption = QStringLiteral("Traced");
    passMask = Invalidation::TracedAreaPasses;
    drawMode = 2;
    null_in_cut = -1;
}

TracedAreaTemplateData::~TracedAreaTemplateData() = default;

vxGraphics TracedAreaTemplateData::create()
{
    return handle(new TracedAreaTemplateData);
}

TracedAreaTemplateData *TracedAreaTemplateData::of(const vxGraphics &object)
{
    return object && object->classId() == Code ? object.as<TracedAreaTemplateData>() : nullptr;
}

// Properties ------------------------------------------------------------------------------------

double TracedAreaTemplateData::doubleProperty(quint32 id, double defaultValue) const
{
    switch (id) {
    case DetailingId:
        return detailing;
    case SmoothnessId:
        return smoothness;
    case ClearingLevelId:
        return clearing_level;
    default:
        return StrokesTemplateData::doubleProperty(id, defaultValue);
    }
}

void TracedAreaTemplateData::setDoubleProperty(quint32 id, double value)
{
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
    default:
        StrokesTemplateData::setDoubleProperty(id, value);
        return;
    }
    // The value is compared before truncation: 3.0 on a field holding 3 changes nothing, while 3.7
    // is stored as 3 and still invalidates the base.
    if (double(*field) == value)
        return;
    // A NaN has no integer to become.
    if (!TemplateFields::truncatedInt(value, *field))
        return;
    invalidate(Invalidation::BaseLevel);
}

QList<int> TracedAreaTemplateData::propertyIds() const
{
    if (is_clone_strokes)
        return {};
    using namespace PropertyIds;
    return {ContinuityControl, ColorControl,  PropertiesControl,
            Smoothness,        ClearingLevel, MaskControl};
}

// Packs the class id and the three settings into one number. With all three at 1 it is 0x09010101:
// only the low byte 09 of the class id survives the shift by 24 bits.
quint64 TracedAreaTemplateData::parameterSignature() const
{
    // Unsigned 32-bit sums wrap as the signatures of earlier versions did.
    const quint32 sum = classId() * (1u << 24) + quint32(detailing) * (1u << 16) +
                        quint32(smoothness) * (1u << 8) + quint32(clearing_level);
    return quint64(sum);
}

// Both calls name the base class version, so raising the second level does not re-enter this
// override.
void TracedAreaTemplateData::invalidate(int level)
{
    StrokesTemplateData::invalidate(level);
    // The continuity window chooses the traced pixels.
    if (level == Invalidation::ContinuityLevel)
        StrokesTemplateData::invalidate(Invalidation::BaseLevel);
}

// Files -----------------------------------------------------------------------------------------

void TracedAreaTemplateData::writeXml(QDomElement &element, QDomDocument &document,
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
    element.setAttribute(QStringLiteral("mask_gen"), qlonglong(mask_gen ? 1 : 0));
}

bool TracedAreaTemplateData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!StrokesTemplateData::readXml(element, context))
        return false;
    using TemplateFields::readFloat;
    using TemplateFields::readInt;
    base_x0 = readFloat(element, "base_x0", 0.0);
    base_y0 = readFloat(element, "base_y0", 0.0);
    base_x1 = readFloat(element, "base_x1", 0.0);
    base_y1 = readFloat(element, "base_y1", 0.0);
    // These defaults equal the member initialisers, so attributes missing from the element give
    // the settings of a new template.
    detailing = readInt(element, "detailing", 1);
    smoothness = readInt(element, "smoothness", 1);
    clearing_level = readInt(element, "clearing_level", 1);
    mask_gen = readInt(element, "mask_gen", 0) != 0;
    return true;
}

bool TracedAreaTemplateData::readStream(ObjStreamReader &reader)
{
    if (!StrokesTemplateData::readStream(reader))
        return false;
    // Read into a local record first, so that a stream that ends early leaves this kind's own
    // fields as they were. The base class has already taken its part by then.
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
    // The stream keeps the traced areas as open curves.
    for (const vxGraphics &child : qAsConst(children)) {
        if (isCurve(child)) {
            child.as<CurveData>()->setClosed(true);
            child.as<CurveData>()->refresh();
        }
    }
    return true;
}

// Generation ------------------------------------------------------------------------------------

void TracedAreaTemplateData::prepare(StrokesRenderContext &)
{
    // traceArea lowers the dirty flags before it starts. Without this, the empty group left by a
    // cancelled trace would pass for a finished result.
    if (traceBroken)
        baseDirty = true;
}

// The window is set in darkness and tested in grey. With uplimit 55 and downlimit 255, lo is 0 and
// hi is 200, so greys 0 to 200 are inside. With invert_cont both the bounds and the grey are
// mirrored, which selects the same greys, until a mask flips the choice to 201 to 255. If uplimit
// exceeds downlimit, no grey lies within the window.
void TracedAreaTemplateData::thresholdImage(QImage &image, const RasterMask *mask) const
{
    const int up = std::clamp(int(uplimit), 0, 255);
    const int down = std::clamp(int(downlimit), 0, 255);
    const int lo = invert_cont ? up : 255 - down;
    const int hi = invert_cont ? down : 255 - up;
    // The grey values inside the window, once per grey rather than once per pixel.
    bool inside[256];
    for (int g = 0; g < 256; ++g) {
        const int v = invert_cont ? 255 - g : g;
        const bool within = lo <= v && v <= hi;
        inside[g] = mask && invert_cont ? !within : within;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const bool in = inside[greyOf(line[x])] && !(mask && mask->hidden(x, y));
            line[x] = in ? RegionPixel : OutsidePixel;
        }
    }
    // Comes last, because the loop above writes every pixel and would overwrite the border.
    whitenBorder(image);
}

namespace {

// With the odd-even rule a curve inside another cuts a hole, and the overlap of two curves counts
// as uncovered. Children that are not curves are skipped.
QPainterPath curvesPath(const QList<vxGraphics> &curves)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const vxGraphics &curve : curves) {
        if (isCurve(curve))
            path.addPath(curve.as<CurveData>()->path());
    }
    return path;
}

// Pixels outside the template's vector masks, or inside the joined mask curves, become
// background.
void applyVectorMasks(QImage &image, const QTransform &documentToPixels,
                      const QList<vxGraphics> &keep, const QList<vxGraphics> &cut)
{
    QImage w(image.size(), QImage::Format_ARGB32);
    if (w.isNull())
        return;
    // White stands for masked and black for kept. The cut curves are painted after the keep
    // curves, so they win where the two overlap.
    w.fill(Qt::white);
    {
        QPainter painter(&w);
        painter.setTransform(documentToPixels);
        painter.setPen(Qt::NoPen);
        painter.fillPath(curvesPath(keep), Qt::black);
        if (!cut.isEmpty())
            painter.fillPath(curvesPath(cut), Qt::white);
    }
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        const auto *over = reinterpret_cast<const quint32 *>(w.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The low byte is the blue channel: 0xFF on white, 0x00 on black, with the halfway
            // value counted as masked.
            if ((over[x] & 0xFFu) >= 0x80u)
                line[x] = BorderPixel;
        }
    }
}

} // namespace

void TracedAreaTemplateData::traceArea(StrokesRenderContext &context)
{
    // Lowered before the work, so each early return below leaves them down. Only cancellation
    // raises traceBroken, from which prepare() restores baseDirty.
    baseDirty = basreliefDirty = continuityDirty = thicknessDirty = colorDirty = false;
    traceBroken = false;
    lastOuterCount = lastHoleCount = 0;
    if (!source_curves)
        source_curves = GraphicsGroupData::create();
    auto *target = source_curves.as<GraphicsGroupData>();
    target->clear();

    // Without a form the curves land on the template rect; a template that has none yet takes
    // the picture's place on the page.
    if (!context.form && !(template_rect.width() > 0.0 && template_rect.height() > 0.0) &&
        isPictData(context.sourcePicture)) {
        auto *picture = context.sourcePicture.as<PictData>();
        template_rect = picture->transformUpTo(vxGraphics()).mapRect(picture->boundingRect());
    }
    FormCrop crop = cropUnderForm(context.sourcePicture, formRect(context, template_rect));
    // The group was cleared above, so without a usable crop the template simply has no curves.
    if (!crop.valid())
        return;
    QImage &image = crop.image;

    RasterMask mask;
    const MaskData *groupMask = context.mask;
    if (groupMask && groupMask->mask_enabled && groupMask->maskPicture &&
        !PictData::image(groupMask->maskPicture).isNull()) {
        mask.maskImage = &PictData::image(groupMask->maskPicture);
        mask.rect = groupMask->mask_map_rect;
        mask.invert = groupMask->invert_mask;
        // Without a target image hidden() falls back to an alpha of 255, so the target hides
        // nothing.
        mask.target = context.image && !context.image->isNull() ? context.image : nullptr;
        mask.workingToSource = crop.workingToSource;
    }
    thresholdImage(image, mask.maskImage ? &mask : nullptr);

    const vxGraphics self(this);
    const vxGraphics group = parent();
    // Accepts a parent whose class id has all of these bits set, which guards the cast to the
    // group class below.
    if (group && (group->classId() & 0x01004100u) == 0x01004100u) {
        const QList<vxGraphics> keep = group.as<StrokesGroupData>()->collectMaskCurves(self);
        // With no keep curves the canvas would stay white and turn the whole image into
        // background, so the step is skipped and the cut curves have no effect either.
        if (!keep.isEmpty())
            applyVectorMasks(image, crop.documentToPixels, keep, context.maskCurves);
    }

    // Level 5 gives 14.15 working-image pixels. A contour goes only when both its sides are
    // shorter: 10 by 10 is dropped, 20 by 5 stays.
    const double minimum = clearing_level * ClearingScale;
    QColor areaColour = QColor::fromRgba(strokeColor());
    areaColour.setAlpha(255);
    const QColor holeColour(255, 255, 255);
    const int window = std::max(0, int(smoothness));
    CurveFitter fitter;
    CurveNodeList nodes;
    // Shared by all contours of this trace, and charged only for those that pass the size test.
    qint64 budget = MaxTracedNodes;
    QVector<vxGraphics> traced;
    const bool finished = traceRegions(image, [&](const TracedContour &contour) {
        if (context.cancelled()) {
            traceBroken = true;
            return false;
        }
        fitter.setPoints(contour.points);
        fitter.fitNodes(FitTolerance, window, nodes);
        // Returning true skips this contour and goes on to the next; returning false ends the
        // trace.
        if (nodes.size() < 5)
            return true;
        double left = nodes.at(0).x, right = left, top = nodes.at(0).y, bottom = top;
        for (const CurveNode &n : qAsConst(nodes)) {
            left = std::min(left, n.x);
            right = std::max(right, n.x);
            top = std::min(top, n.y);
            bottom = std::max(bottom, n.y);
        }
        if (right - left < minimum && bottom - top < minimum)
            return true;
        budget -= nodes.size();
        // The contour that overruns the budget is left out, but the earlier ones are kept because
        // traceBroken stays false.
        if (budget < 0) {
            qCWarning(lcRender) << "traced areas stopped at" << traced.size()
                                << "curves: the picture has more contours than a render keeps";
            return false;
        }
        // Mapped only now, since the clearing test above needs working-image pixels rather than
        // unit-square coordinates.
        for (CurveNode &n : nodes)
            n.setPoint(crop.toUnit.map(n.point()));
        const QColor &colour = contour.hole ? holeColour : areaColour;
        vxGraphics curve = CurveData::fromNodes(nodes, false, colour, colour);
        auto *c = curve.as<CurveData>();
        c->setClosed(true);
        c->refresh();
        traced.append(curve);
        ++(contour.hole ? lastHoleCount : lastOuterCount);
        return true;
    });
    // Curves reach the group only in the append below, so a cancelled trace leaves it empty
    // instead of partly filled. A trace stopped by the node budget still delivers what it has.
    if (!finished && traceBroken)
        return;
    target->append(traced);
}
