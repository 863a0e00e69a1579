/*
 * Draws a family of parallel wave lines, clips them to the template rect and maps the pieces into
 * the unit square. The four wave values start from the user's stored ones and are replaced when a
 * template is read; changing one invalidates the base level. generate passes the scaled spacing
 * and the angle to generateWaves, which bounds the number of lines and nodes before it builds any
 * curve. One jitter sequence runs through all lines in order, and parts that are not built still
 * consume their share, so leaving them out does not alter the others.
 */
#include "templates/SigmoidStrokesTemplateData.h"

#include "curves/CurveData.h"
#include "model/vEnvironment.h"
#include "strokes/InvalidationLevels.h"
#include "templates/FormulaKindSupport.h"

#include <QColor>
#include <QDomElement>
#include <QTransform>

#include <algorithm>
#include <cmath>

using namespace FormulaKinds;

namespace {

// The jitter sequence of the waves: s = s x 273419 + 7331341 in 32 bits.
struct JitterStep
{
    // The defaults are the identity, from which a chain of steps can be built up.
    quint32 mul = 1;
    quint32 add = 0;

    quint32 apply(quint32 s) const { return s * mul + add; }
    // This step followed by `next`.
    JitterStep then(const JitterStep &next) const
    {
        // Substituting one step into the other gives a single step, exact because unsigned
        // arithmetic wraps. {2, 3} then {5, 7} is {10, 22}: 1 becomes 5 and then 32, and 1 x 10 +
        // 22 is 32 too.
        return {next.mul * mul, next.mul * add + next.add};
    }
};

constexpr JitterStep OneJitter{273419u, 7331341u};

} // namespace

SigmoidStrokesTemplateData::SigmoidStrokesTemplateData()
{
    caption = QStringLiteral("Wave");
    // New templates start from the values the user last gave a wave; a damaged store that holds
    // no number gives the defaults.
    period = finiteOr(vEnvironment::storedDouble(PeriodId, 3.0), 3.0);
    amplitude_start = finiteOr(vEnvironment::storedDouble(AmplitudeStartId, 30.0), 30.0);
    amplitude_end = finiteOr(vEnvironment::storedDouble(AmplitudeEndId, 30.0), 30.0);
    phase = finiteOr(vEnvironment::storedDouble(PhaseId, 0.0), 0.0);
}

vxGraphics SigmoidStrokesTemplateData::create()
{
    return handle(new SigmoidStrokesTemplateData);
}

SigmoidStrokesTemplateData *SigmoidStrokesTemplateData::of(const vxGraphics &object)
{
    return object && object->classId() == Code ? object.as<SigmoidStrokesTemplateData>()
                                               : nullptr;
}

double SigmoidStrokesTemplateData::doubleProperty(quint32 id, double defaultValue) const
{
    switch (id) {
    case AmplitudeStartId:
        return amplitude_start;
    case AmplitudeEndId:
        return amplitude_end;
    case PeriodId:
        return period;
    case PhaseId:
        return phase;
    default:
        return LinearStrokesTemplateData::doubleProperty(id, defaultValue);
    }
}

void SigmoidStrokesTemplateData::setDoubleProperty(quint32 id, double value)
{
    double *field = nullptr;
    switch (id) {
    case AmplitudeStartId:
        field = &amplitude_start;
        break;
    case AmplitudeEndId:
        field = &amplitude_end;
        break;
    case PeriodId:
        field = &period;
        break;
    case PhaseId:
        field = &phase;
        break;
    default:
        LinearStrokesTemplateData::setDoubleProperty(id, value);
        return;
    }
    // A NaN on either side counts as a change.
    if (*field == value)
        return;
    *field = value;
    invalidate(Invalidation::BaseLevel);
}

QList<int> SigmoidStrokesTemplateData::propertyIds() const
{
    // Unlike the radial kind, this one keeps the whole linear list, since its lines use the angle
    // as well.
    QList<int> ids = LinearStrokesTemplateData::propertyIds();
    if (!is_clone_strokes)
        ids << int(AmplitudeStartId) << int(AmplitudeEndId) << int(PeriodId) << int(PhaseId);
    return ids;
}

quint64 SigmoidStrokesTemplateData::parameterSignature() const
{
    const quint32 typePart = signatureTypePart(classId(), 1000000000u);
    const double sum = double(typePart) + angle * 1e8 + interval * 1e7 + vert_disp * 1e6 +
                       dispersion * 1e5 + amplitude_start * 1e4 + amplitude_end * 1e3 +
                       period * 100.0 + phase * 10.0;
    return signatureOf(typePart, sum);
}

void SigmoidStrokesTemplateData::writeXml(QDomElement &element, QDomDocument &document,
                                          XmlIoContext *context)
{
    LinearStrokesTemplateData::writeXml(element, document, context);
    element.setAttribute(QStringLiteral("amplitude_start"), amplitude_start);
    element.setAttribute(QStringLiteral("amplitude_end"), amplitude_end);
    element.setAttribute(QStringLiteral("period"), period);
    element.setAttribute(QStringLiteral("phase"), phase);
}

bool SigmoidStrokesTemplateData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!LinearStrokesTemplateData::readXml(element, context))
        return false;
    // Files that predate the attributes meant these values, not the last-used ones.
    amplitude_start = readDouble(element, QStringLiteral("amplitude_start"), 10.0);
    amplitude_end = readDouble(element, QStringLiteral("amplitude_end"), 0.0);
    period = readDouble(element, QStringLiteral("period"), 1.0);
    phase = readDouble(element, QStringLiteral("phase"), 0.0);
    return true;
}

bool SigmoidStrokesTemplateData::readStream(ObjStreamReader &reader)
{
    if (!LinearStrokesTemplateData::readStream(reader))
        return false;
    double start = 0.0;
    double end = 0.0;
    double periods = 0.0;
    double degrees = 0.0;
    // Fields are assigned only after all four numbers and the four skipped bytes were read. The
    // replacements for non-finite numbers are the defaults readXml uses, not the constructor's.
    if (!reader.readDouble(start) || !reader.readDouble(end) || !reader.readDouble(periods) ||
        !reader.readDouble(degrees) || !reader.skipBytes(4))
        return false;
    amplitude_start = finiteOr(start, 10.0);
    amplitude_end = finiteOr(end, 0.0);
    period = finiteOr(periods, 1.0);
    phase = finiteOr(degrees, 0.0);
    return true;
}

void SigmoidStrokesTemplateData::generate(StrokesRenderContext &context)
{
    // The context's intervalMul scales the spacing, but its rotationMul is added to the angle as
    // degrees.
    generateWaves(templateRectOf(context, template_rect), interval * context.intervalMul,
                  angle + context.rotationMul);
}

void SigmoidStrokesTemplateData::generateWaves(const QRectF &rect, double spacing,
                                               double degrees)
{
    // Set before any return below, so a call that draws nothing still leaves baseDirty false.
    baseDirty = false;
    basreliefDirty = continuityDirty = thicknessDirty = colorDirty = true;
    template_rect = rect;

    // A period that is zero, negative or NaN is replaced in the field itself, so properties and
    // saved files show the new value afterwards. The upper limit touches only the local copy.
    if (!(period > 0.0))
        period = SmallestPeriod;
    const double periods = std::min(period, MaxPeriod);
    // The amplitudes widen the area to cover: a rect 120 wide and 100 high with amplitudes of 30
    // and 30 has an extent of 160.
    const double extent =
        std::max(rect.width(), rect.height() + amplitude_start + amplitude_end);
    // Without a finite extent there is no count of lines to draw.
    if (!std::isfinite(extent) || !(extent > 0.0) || !source_curves)
        return;
    double a = spacing;
    if (!(a > 0.0))
        a = FallbackSpacing;
    // Also keeps the conversions of extent / a to int below within range.
    if (extent / a > MaxLinesPerSide)
        a = extent / MaxLinesPerSide;

    const double waveLength = extent / periods;
    const double phaseRad = phase * M_PI / 180.0;
    const double x0 = -2.0 * extent;
    // Wave lengths from x0 until the waves reach x = extent: the smallest periods + k (k whole)
    // with (periods + k) x waveLength - 2 x extent >= extent, about 3 x periods.
    double waves = periods + std::max(0.0, std::ceil(2.0 * periods));
    // The estimate can be one off through rounding, so the two loops settle it downwards, then
    // upwards. For 2.5 periods it is 2.5 + 5 = 7.5, which reaches exactly x = extent and is
    // rounded up to 8 waves a line.
    while (waves > periods && !(extent > (waves - 1.0) * waveLength - 2.0 * extent))
        waves -= 1.0;
    while (extent > waves * waveLength - 2.0 * extent)
        waves += 1.0;
    const int wavesPerLine = int(std::ceil(waves));
    // Twelve nodes a wave and the starting anchor. If the budget held 20 such lines, the widening
    // below would allow floor(20 / 2 - 1) = 9 a side, and 2 x (9 + 1) is 20 again.
    const qint64 nodesPerLine = 12 * qint64(wavesPerLine) + 1;

    // Lines across the extent; a spacing that would make more nodes than the budget is widened.
    if (2.0 * (extent / a + 1.0) * double(nodesPerLine) > double(MaxNodes))
        a = extent / std::max(1.0, std::floor(double(MaxNodes) / nodesPerLine / 2.0 - 1.0));
    // Both conversions cut towards zero, so the indices are symmetric: an extent of 100 and a
    // spacing of 30 give -3 to 3, a span of 6.
    const int lastIndex = int(extent / a);
    const int firstIndex = int(-extent / a);
    const int span = lastIndex - firstIndex;
    const double offset = vert_disp * a / 100.0;
    // A positive shift would push the last line past the extent. With the spacing of 30 and a
    // vert_disp of 50 the lines run from -75 to 75, and index 3 would lie at 105.
    const int last = vert_disp > 0.0 ? lastIndex - 1 : lastIndex;

    // An angle of exactly 0 is drawn as a tenth of a degree.
    const double drawn = degrees == 0.0 ? 0.1 : degrees;
    QTransform toRect;
    // Points are rotated first and moved second, so the lines are laid out about the origin, which
    // lands on the rect's centre.
    toRect.translate(rect.center().x(), rect.center().y());
    toRect.rotate(-drawn);

    double sines[12];
    // Nodes sit at twelfths of a wave length, so one table of sines serves every wave of every
    // line.
    for (int k = 1; k <= 12; ++k)
        sines[k - 1] = std::sin(phaseRad + k * M_PI / 6.0);
    // The jitter of a full line as one step, so that a skipped line costs a single multiplication
    // and addition.
    JitterStep wholeLine;
    for (int j = 0; j < wavesPerLine; ++j)
        wholeLine = wholeLine.then(OneJitter);

    // A line whose nodes all stay farther from the centre than the rect's corners misses it;
    // its nodes are not made, but its jitter is drawn all the same.
    const double reach = std::hypot(rect.width(), rect.height()) / 2.0 + std::abs(dispersion) +
                         a + waveLength;

    // QColor::fromRgb ignores alpha, so the pen is opaque.
    const QColor pen = QColor::fromRgb(QRgb(color & 0x00ffffffu));
    const QColor black(Qt::black);
    const QColor none(0, 0, 0, 0);
    auto *target = source_curves.as<GraphicsGroupData>();
    CurveNodeList nodes;
    nodes.reserve(int(nodesPerLine));
    QVector<vxGraphics> pieces;
    quint32 s = 0;
    int t = 0;
    for (int i = firstIndex; i <= last; ++i, ++t) {
        const double y0 = i * a + offset;
        const double u = span > 0 ? 1.0 - double(t) / span : 1.0;
        // Runs linearly from the first line to the last: from 30 to 10 over a span of 4, the
        // second line has 2.5 + 22.5 = 25. t counts skipped lines too, and a single line, with
        // span 0, avoids the division.
        const double amplitude =
            span > 0 ? t * amplitude_end / span + u * amplitude_start : amplitude_start;
        if (std::abs(y0) - std::abs(amplitude) > reach) {
            s = wholeLine.apply(s);
            continue;
        }
        nodes.resize(0);
        nodes.append(CurveNode(toRect.map(QPointF(x0, y0)), NodeKind::Anchor));
        double x = x0;
        for (int j = 0; j < wavesPerLine; ++j) {
            s = OneJitter.apply(s);
            // The remainder keeps the sign, so the shift stays below the dispersion in either
            // direction. The first draw is 7331341; its remainder 31341 with a dispersion of 2
            // gives 0.627.
            const double shift = (qint32(s) % 100000) * dispersion / 100000.0;
            // Wave lengths that lie wholly beyond the reach of the rect (two more on each side
            // keep the course of the spline where it enters) draw their jitter but no nodes.
            if (x + waveLength + 2.0 * waveLength < -reach) {
                // x must advance here as well. The anchor at x0 remains the first node and joins
                // the first wave made, well outside the rect.
                x += waveLength;
                continue;
            }
            if (x - 2.0 * waveLength > reach) {
                // This wave has already drawn its jitter, so the count resumes at the next one;
                // each line must consume wavesPerLine draws.
                for (++j; j < wavesPerLine; ++j)
                    s = OneJitter.apply(s);
                break;
            }
            for (int k = 1; k <= 12; ++k) {
                // One shift moves all twelve nodes along and across the line alike, so a wave
                // keeps its shape.
                const QPointF p(x + shift + waveLength * k / 12.0,
                                y0 + shift + amplitude * sines[k - 1]);
                nodes.append(CurveNode(toRect.map(p), NodeKind::Spline));
            }
            x += waveLength;
        }
        vxGraphics curve = CurveData::fromNodes(nodes, false, black, none);
        pieces.resize(0);
        // A curve can enter and leave the rect several times, so one line may yield several pieces
        // or none.
        curve.as<CurveData>()->clipToRect(rect, pieces);
        for (const vxGraphics &piece : qAsConst(pieces)) {
            CurveData::setPenColor(piece, pen);
            target->append(piece);
        }
    }
    // As in the radial kind, curves that could not be mapped are dropped.
    if (!mapRectToUnitSquare(source_curves, rect, unitRect))
        resetSourceCurves();
}
