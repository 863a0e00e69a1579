#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "strokes/CurvePiece.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"
#include "strokes/WrinkleSettings.h"

#include <QDomDocument>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The settings are given in millimetres, the strokes lie in points.
constexpr double PointsPerMm = 2.83;
constexpr double LengthTolerance = 0.01;
constexpr int ResamplePerSegment = 10;
constexpr quint32 BeginSettingsId = 1001;
constexpr quint32 EndSettingsId = 1002;

// A length in millimetres that is usable as one: finite, not negative, and still finite in
// points; anything else takes the fallback.
double sensibleLength(double value, double fallback)
{
    return std::isfinite(value) && value >= 0.0 && std::isfinite(value * PointsPerMm) ? value
                                                                                      : fallback;
}

WrinkleSettings settingsOf(const vxGraphics &wrinkle, quint32 id)
{
    WrinkleSettings settings;
    WrinkleSettings::fromXml(settings, wrinkle->property(id, QString()).toString());
    return settings;
}

// What the pass needs of one wrinkle curve, made once per call.
struct Wrinkle
{
    CurveSegments segments;
    WrinkleSettings begin;
    WrinkleSettings end;
};

// One crossing of a stroke with a wrinkle, in curve parameters.
struct Cut
{
    int stroke;
    double tS;
    int wrinkle;
    double tW;
    QPointF point;
};

// The point the broken end is moved to: `shift` millimetres on along the wrinkle from tW, the
// most at the wrinkle's middle and nothing at its ends. False when nothing moves.
bool shiftTarget(Wrinkle &w, double tW, double shift, QPointF &target)
{
    const double half = w.segments.count / 2.0;
    if (!(half > 0.0))
        return false;
    const double share = 1.0 - std::abs(half - tW) / half;
    const double distance = share * shift * PointsPerMm;
    if (!(distance != 0.0) || !std::isfinite(distance))
        return false;
    double t = tW;
    w.segments.advanceByLength(tW, distance, t, LengthTolerance);
    target = w.segments.pointAt(t);
    return true;
}

// (1 − j/n)^6; a zone that ends in the first segment (n = 0) moves its one node whole.
double bendWeight(int j, int n)
{
    if (n <= 0)
        return 1.0;
    return std::pow(1.0 - double(j) / n, 6.0);
}

// Bends the start of a piece that begins at the crossing towards the wrinkle.
void bendStart(CurveData &piece, CurveSegments &segments, Wrinkle &w, const Cut &cut)
{
    const WrinkleSettings &s = w.begin;
    if (s.smooth == 0.0 && s.shift == 0.0)
        return;
    const double half = segments.count / 2.0;
    double shift = s.shift;
    double q = 0.0;
    segments.advanceByLength(0.0, s.smooth * PointsPerMm, q, LengthTolerance);
    if (q > half) {
        shift = shift * half / q;
        q = half;
    }
    QPointF target;
    if (!shiftTarget(w, cut.tW, shift, target))
        return;
    const QPointF move = target - cut.point;
    const int n = curveSegmentIndexAt(segments.segments, q);
    for (int j = 0; j <= n && j < piece.nodes.size(); ++j)
        piece.nodes[j].setPoint(piece.nodes[j].point() + bendWeight(j, n) * move);
}

// Bends the end of a piece that ends at the crossing, the same way from the other side.
void bendEnd(CurveData &piece, CurveSegments &segments, Wrinkle &w, const Cut &cut)
{
    const WrinkleSettings &s = w.end;
    if (s.smooth == 0.0 && s.shift == 0.0)
        return;
    const double count = segments.count;
    const double half = count / 2.0;
    double shift = s.shift;
    double q = count;
    segments.advanceByLength(count, -s.smooth * PointsPerMm, q, LengthTolerance);
    if (q < half) {
        shift = shift * half / (count - q);
        q = half;
    }
    QPointF target;
    if (!shiftTarget(w, cut.tW, shift, target))
        return;
    const QPointF move = target - cut.point;
    const int last = piece.nodes.size() - 1;
    const int n = piece.nodes.size() - curveSegmentIndexAt(segments.segments, q);
    for (int j = 0; j <= n && last - j >= 0; ++j)
        piece.nodes[last - j].setPoint(piece.nodes[last - j].point() + bendWeight(j, n) * move);
}

// The part of the stroke between two of its crossings, bent at the ends that lie on a wrinkle
// and resampled evenly; null when nothing of it is left.
vxGraphics makePiece(const CurveSegments &stroke, const CurveData &source, double from, double to,
                     const Cut *startCut, const Cut *endCut, std::vector<Wrinkle> &wrinkles)
{
    if (!(to > from))
        return vxGraphics();
    const vxGraphics part = stroke.extract(from, to);
    CurveData *piece = part.as<CurveData>();
    if (piece->nodes.size() < 2)
        return vxGraphics();
    piece->refresh();
    // The zones are measured on the piece as cut, before either end moves.
    CurveSegments segments(part);
    if (segments.count < 1)
        return vxGraphics();
    if (startCut)
        bendStart(*piece, segments, wrinkles[startCut->wrinkle], *startCut);
    if (endCut)
        bendEnd(*piece, segments, wrinkles[endCut->wrinkle], *endCut);
    piece->refresh();
    const vxGraphics resampled = resampleCurve(part, ResamplePerSegment, QTransform());
    piece->nodes = resampled.as<CurveData>()->nodes;
    piece->setPenColor(source.penColor());
    piece->setBrushColor(source.brushColor());
    piece->strokeIndex = source.strokeIndex;
    piece->refresh();
    return part;
}

} // namespace

QString WrinkleSettings::toXml(const WrinkleSettings &settings)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("wrinkle"));
    root.setAttribute(QStringLiteral("smooth"), settings.smooth);
    root.setAttribute(QStringLiteral("shift"), settings.shift);
    root.setAttribute(QStringLiteral("active"), settings.active ? 1 : 0);
    document.appendChild(root);
    return document.toString(1);
}

bool WrinkleSettings::fromXml(WrinkleSettings &settings, const QString &text)
{
    QDomDocument document;
    if (text.isEmpty() || !document.setContent(text))
        return false;
    const QDomElement root = document.documentElement();
    const QDomElement element = root.tagName() == QLatin1String("wrinkle")
                                    ? root
                                    : root.firstChildElement(QStringLiteral("wrinkle"));
    if (element.isNull())
        return false;
    const WrinkleSettings defaults;
    settings.smooth =
        sensibleLength(element.attribute(QStringLiteral("smooth"), QStringLiteral("10")).toDouble(),
                       defaults.smooth);
    settings.shift = sensibleLength(
        element.attribute(QStringLiteral("shift"), QStringLiteral("1")).toDouble(), defaults.shift);
    settings.active = element.attribute(QStringLiteral("active"), QStringLiteral("0")).toInt() != 0;
    return true;
}

void StrokesTemplateData::applyWrinkles(StrokesRenderContext &context,
                                        const QVector<vxGraphics> &strokes)
{
    if (!source_curves)
        return;
    const QVector<vxGraphics> base = strokes;
    QVector<vxGraphics> wrinkleCurves;
    std::vector<Wrinkle> wrinkles;
    for (const vxGraphics &curve : qAsConst(context.wrinkleCurves)) {
        if (!isCurve(curve))
            continue;
        wrinkleCurves.append(curve);
        wrinkles.push_back({CurveSegments(curve), settingsOf(curve, BeginSettingsId),
                            settingsOf(curve, EndSettingsId)});
    }

    // One sweep over the pieces of every stroke and every wrinkle finds all crossings at once;
    // the strokes are the lower role, so each crossing has its stroke as curve A.
    CurvePieceList pieces = curvesToPieces(base, 1, 0.5);
    const int strokePieceCount = pieces.size();
    pieces += curvesToPieces(wrinkleCurves, 2, 0.5);
    CurveCrossingList crossings;
    if (strokePieceCount > 0 && pieces.size() > strokePieceCount)
        findCurveCrossings(pieces, crossings, true);

    std::vector<int> strokeSegments(base.size(), 0);
    for (int k = 0; k < base.size(); ++k) {
        if (!isCurve(base.at(k)))
            continue;
        const CurveData *c = base.at(k).as<CurveData>();
        strokeSegments[k] = c->segmentCount >= 0 ? c->segmentCount : int(c->segments().size());
    }
    std::vector<Cut> cuts;
    cuts.reserve(crossings.size());
    for (const CurveCrossing &c : qAsConst(crossings)) {
        if (c.roleA != 1 || c.roleB != 2 || c.listIndexA < 0 || c.listIndexA >= base.size() ||
            c.listIndexB < 0 || c.listIndexB >= int(wrinkles.size()) || !(c.countA > 0.0) ||
            !(c.countB > 0.0))
            continue;
        const double segmentsS = strokeSegments[c.listIndexA];
        const double segmentsW = wrinkles[c.listIndexB].segments.count;
        const double tS = std::clamp(c.tA * segmentsS / c.countA, 0.0, segmentsS);
        const double tW = std::clamp(c.tB * segmentsW / c.countB, 0.0, segmentsW);
        if (!std::isfinite(tS) || !std::isfinite(tW))
            continue;
        cuts.push_back({c.listIndexA, tS, c.listIndexB, tW, c.point});
    }
    std::sort(cuts.begin(), cuts.end(), [](const Cut &a, const Cut &b) {
        return a.stroke < b.stroke || (a.stroke == b.stroke && a.tS < b.tS);
    });

    auto *group = source_curves.as<GraphicsGroupData>();
    group->clear();
    size_t next = 0;
    for (int k = 0; k < base.size(); ++k) {
        const vxGraphics &stroke = base.at(k);
        size_t end = next;
        while (end < cuts.size() && cuts[end].stroke == k)
            ++end;
        if (end == next) {
            group->append(stroke);
            continue;
        }
        const CurveData &source = *stroke.as<CurveData>();
        const CurveSegments segments(stroke);
        double from = 0.0;
        const Cut *startCut = nullptr;
        for (size_t i = next; i <= end; ++i) {
            const Cut *endCut = i < end ? &cuts[i] : nullptr;
            const double to = endCut ? endCut->tS : double(segments.count);
            const vxGraphics piece =
                makePiece(segments, source, from, to, startCut, endCut, wrinkles);
            if (piece)
                group->append(piece);
            from = to;
            startCut = endCut;
        }
        next = end;
    }
}
