#include "strokes/StrokesTemplateData.h"

#include "curves/CurveData.h"
#include "model/ClassIds.h"
#include "model/FiniteValues.h"
#include "model/ObjStreamReader.h"
#include "model/XmlObjectIo.h"

#include <QDebug>

#include <cmath>

// The base record of every template kind in the older object stream. The kinds read their own
// fields after it.

namespace {

// The older product divided the rise by minus one millimetre in points before storing it.
constexpr double storedRiseScale = -2.83;
// Smoothing windows run once per width-function node; the same bound as for the XML files.
constexpr qint32 maxStreamSmoothingWindow = 1000;

double lengthOr(double value, double fallback)
{
    return std::isfinite(value) && value >= 0.0 ? value : fallback;
}

// The older product kept this window in a double; anything outside the window range, NaN
// included, is no window and reads as the default.
qint32 windowFromDouble(double value, qint32 fallback)
{
    if (!(value >= 0.0 && value <= maxStreamSmoothingWindow))
        return fallback;
    return qint32(value);
}

qint32 windowOr(qint32 value, qint32 fallback)
{
    return value < 0 || value > maxStreamSmoothingWindow ? fallback : value;
}

bool skipBools(ObjStreamReader &reader, int count)
{
    bool unused = false;
    for (int i = 0; i < count; ++i) {
        if (!reader.readBool(unused))
            return false;
    }
    return true;
}

bool skipInts(ObjStreamReader &reader, int count)
{
    qint32 unused = 0;
    for (int i = 0; i < count; ++i) {
        if (!reader.readInt(unused))
            return false;
    }
    return true;
}

bool skipDouble(ObjStreamReader &reader)
{
    double unused = 0.0;
    return reader.readDouble(unused);
}

bool readUInt(ObjStreamReader &reader, quint32 &value)
{
    qint32 read = 0;
    if (!reader.readInt(read))
        return false;
    value = quint32(read);
    return true;
}

} // namespace

bool StrokesTemplateData::readStream(ObjStreamReader &reader)
{
    if (!GraphicsGroupData::readStream(reader))
        return false;
    // The passes read every stroke as a curve.
    for (int i = children.size() - 1; i >= 0; --i) {
        if (!familyMember<CurveData>(children.at(i), ClassIds::CurveFamily))
            releaseDroppedChild(children.takeAt(i), this);
    }

    if (reader.version() > 104002) {
        // An optional reference, with its presence byte, as the strokes group's mask group.
        vxGraphics curves;
        if (!reader.readOptionalObject(curves))
            return false;
        // Generation fills this group with curves; anything else, or a record that is still
        // being read (this template among them), cannot stand here. Without one the template
        // keeps its own empty group and is generated anew.
        if (curves && (!reader.canAdopt(curves) || curves->classId() != 0x01000100u)) {
            qWarning() << "template record: source curves are no plain group";
            return false;
        }
        if (curves)
            source_curves = curves;
        if (!reader.readBool(baseDirty) || !reader.readBool(continuityDirty))
            return false;
    }

    double readMultiplier = 0.0;
    if (!reader.readBool(enbl_dotted) || !reader.readBool(enbl_width) ||
        !reader.readInt(color_mode) || !readUInt(reader, channel_mask) ||
        !reader.readBool(channel_invert) || !reader.readInt(channel_mode) ||
        !readUInt(reader, color) || !reader.readInt(uplimit) || !reader.readBool(invert_cont) ||
        !reader.readBool(invert_wdth) || !reader.readBool(invert_dotted) ||
        !reader.readDouble(readMultiplier) || !reader.readBool(static_stroke))
        return false;
    multiplier = finiteOr(readMultiplier, 1.0);

    bool cutFlag = false;
    bool tails = false;
    if (!reader.readBool(cutFlag) || !reader.readBool(tails))
        return false;
    // A kind for which the flag has no meaning keeps its mark.
    if (null_in_cut != -1)
        null_in_cut = cutFlag ? 1 : 0;

    double lengths[5] = {};
    QRectF rect;
    if (!reader.readDouble(lengths[0]) || !reader.readDouble(lengths[1]) ||
        !reader.readDouble(lengths[2]) || !reader.readDouble(lengths[3]) ||
        !reader.readDouble(lengths[4]) || !reader.readInt(white_down_limit) ||
        !skipDouble(reader) || !reader.readRectF(rect))
        return false;
    base_width = finiteOr(lengths[0], 0.0);
    black_max_len = lengthOr(lengths[1], 0.0);
    black_min_constlen = lengthOr(lengths[2], 0.0);
    white_max_len = lengthOr(lengths[3], 0.1);
    white_min_const_len = lengthOr(lengths[4], 0.1);
    template_rect = QRectF(QPointF(finiteOr(rect.left(), 0.0), finiteOr(rect.top(), 0.0)),
                           QPointF(finiteOr(rect.right(), 0.0), finiteOr(rect.bottom(), 0.0)));

    // The record grew in blocks over the product's versions; each block ends in a flag that says
    // whether the next one follows.
    auto readBlocks = [&]() {
        bool more = false;
        if (!reader.readBool(more))
            return false;
        if (!more)
            return true;
        qint32 tailsCount = 0;
        bool hasRandom = false;
        if (!reader.readInt(tailsCount) || !reader.readBool(hasRandom))
            return false;
        null_tails_count = tailsCount;
        if (hasRandom) {
            if (!reader.readBool(random_continuity))
                return false;
        } else {
            random_continuity = true;
        }
        if (!reader.readBool(more))
            return false;
        if (!more)
            return true;

        double rise = 0.0;
        double smoothness = 0.0;
        double random = 0.0;
        if (!reader.readBool(enbl_basrelief) || !reader.readDouble(rise) ||
            !reader.readDouble(smoothness) || !skipDouble(reader) || !reader.readDouble(random) ||
            !skipBools(reader, 1) || !reader.readBool(more))
            return false;
        bsrf_rise = finiteOr(rise / storedRiseScale, 1.0);
        bsrf_smoothness = windowFromDouble(smoothness, 4);
        bsrf_random = finiteOr(random, 0.0);
        if (!more)
            return true;

        double minLength = 0.0;
        bool hasLimit = false;
        if (!reader.readInt(width_mode) || !reader.readInt(bsrf_front) ||
            !reader.readInt(smooth_width) || !reader.readDouble(minLength) || !skipDouble(reader) ||
            !reader.readBool(hasLimit))
            return false;
        // The thickness pass knows three responses; another value reads as the linear one.
        if (width_mode < 0 || width_mode > 2)
            width_mode = 0;
        smooth_width = windowOr(smooth_width, 0);
        min_length = finiteOr(minLength, 0.0);
        if (hasLimit) {
            if (!reader.readInt(downlimit) || !skipInts(reader, 2))
                return false;
        } else {
            downlimit = 255;
        }
        return skipBools(reader, 1);
    };
    if (!readBlocks())
        return false;

    if (!tails)
        null_tails_count = 0.0;
    if (!skipBools(reader, 2))
        return false;

    const auto *curves = source_curves.as<GraphicsGroupData>();
    baseDirty = (!curves || curves->childCount() == 0) && childCount() == 0;
    continuityDirty = childCount() == 0;
    // The older product kept the colour without alpha.
    color |= 0xff000000u;
    return true;
}
