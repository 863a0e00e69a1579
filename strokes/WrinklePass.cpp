#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "model/XmlDomLoad.h"
#include "strokes/CurvePiece.h"
#include "strokes/StrokeUnits.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"
#include "strokes/WrinkleSettings.h"

#include <QDomDocument>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The settings are given in millimetres, the strokes lie in points.
constexpr double LengthTolerance = 0.01;
constexpr int ResamplePerSegment = 10;
constexpr quint32 BeginSettingsId = 1001;
constexpr quint32 EndSettingsId = 1002;

// A length in millimetres that is usable as one: finite, not negative, and still finite in
// points; anything else takes the fallback.
double sensibleLength(double value, double fallback)
{
    return std::isfinite(value) && value >= 0.0 && std::isfinite(value * StrokeUnits::PointsPerMm)
               ? value
               : fallback;
}

WrinkleSettings settingsOf(const vxGraphics &wrinkle, quint32 id)
{
    WrinkleSettings settings;
    WrinkleSettings::fromXml(settings, wrinkle->property(id, QString()).toString());
    return settings;
}

// What the pass needs of one wrinkle curve, made once per call. Every crossing moves along its
// wrinkle, so the wrinkle keeps a table of arc length by parameter instead of walking from the
// crossing each time; a wrinkle is a resampled polyline, on which the table is exact.
struct Wrinkle
{
    Wrinkle(const vxGraphics &curve, const WrinkleSettings &b, const WrinkleSettings &e)
        : segments(curve), begin(b), end(e)
    {
        const int samples = segments.count * SamplesPerSegment;
        lengths.reserve(samples + 1);
        QPointF previous = segments.count > 0 ? segments.pointAt(0.0) : QPointF();
        double length = 0.0;
        lengths.push_back(0.0);
        for (int i = 1; i <= samples; ++i) {
            const QPointF p = segments.pointAt(double(i) / SamplesPerSegment);
            length += std::hypot(p.x() - previous.x(), p.y() - previous.y());
            lengths.push_back(length);
            previous = p;
        }
    }

    // The arc length from the start to parameter t.
    double lengthAt(double t) const
    {
        const double s = std::clamp(t, 0.0, double(segments.count)) * SamplesPerSegment;
        const int i = std::min(int(s), int(lengths.size()) - 2);
        return lengths[i] + (s - i) * (lengths[i + 1] - lengths[i]);
    }

    // The parameter at an arc length from the start, within the wrinkle.
    double parameterAt(double length) const
    {
        if (length <= 0.0)
            return 0.0;
        if (length >= lengths.back())
            return segments.count;
        const int i =
            int(std::upper_bound(lengths.begin(), lengths.end(), length) - lengths.begin()) - 1;
        const double span = lengths[i + 1] - lengths[i];
        const double fraction = span > 0.0 ? (length - lengths[i]) / span : 0.0;
        return (i + fraction) / SamplesPerSegment;
    }

    static constexpr int SamplesPerSegment = 8;
    CurveSegments segments;
    WrinkleSettings begin;
    WrinkleSettings end;
    std::vector<double> lengths;
};

// The cells of a coarse grid that the wrinkles' pieces touch. Only the pieces of a stroke that
// lie in a marked cell can cross a wrinkle, so the sweep is handed those alone: most of every
// stroke lies far from any wrinkle, and sorting its pieces would cost many times base
// generation.
class WrinkleCells
{
public:
    explicit WrinkleCells(const CurvePieceList &wrinklePieces)
    {
        for (const CurvePiece &p : wrinklePieces) {
            // The sweep leaves such pieces out as well.
            if (std::isfinite(p.x0) && std::isfinite(p.x1) && std::isfinite(p.minY) &&
                std::isfinite(p.maxY))
                area |= QRectF(QPointF(p.x0, p.minY), QPointF(p.x1, p.maxY));
        }
        if (!area.isValid() || !std::isfinite(area.width()) || !std::isfinite(area.height()))
            return;
        // Cells of a few pieces' length, no more of them than a bounded table holds.
        cell = std::max(
            {SmallestCell, area.width() / MaxCellsPerSide, area.height() / MaxCellsPerSide});
        area.adjust(-cell, -cell, cell, cell);
        columns = int(area.width() / cell) + 1;
        rows = int(area.height() / cell) + 1;
        marks.assign(size_t(columns) * rows, 0);
        for (const CurvePiece &p : wrinklePieces)
            visit(p.x0, p.minY, p.x1, p.maxY, [this](size_t i) {
                marks[i] = 1;
                return false;
            });
    }

    QRectF bounds() const { return area; }

    bool near(const QPointF &a, const QPointF &b) const
    {
        if (marks.empty())
            return false;
        return visit(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                     std::max(a.y(), b.y()), [this](size_t i) { return marks[i] != 0; });
    }

private:
    static constexpr double SmallestCell = 4.0;
    static constexpr double MaxCellsPerSide = 1024.0;

    // Calls `f` for every cell the box meets until it answers true.
    template <class F> bool visit(double x0, double y0, double x1, double y1, F f) const
    {
        // Clamped before the conversion: a damaged coordinate must not overflow an int.
        const auto index = [this](double v, double origin, int size) {
            return int(std::clamp((v - origin) / cell, 0.0, double(size - 1)));
        };
        if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1)))
            return false;
        const int c0 = index(x0, area.left(), columns);
        const int c1 = index(x1, area.left(), columns);
        const int r0 = index(y0, area.top(), rows);
        const int r1 = index(y1, area.top(), rows);
        for (int r = r0; r <= r1; ++r) {
            for (int c = c0; c <= c1; ++c) {
                if (f(size_t(r) * columns + c))
                    return true;
            }
        }
        return false;
    }

    QRectF area;
    double cell = SmallestCell;
    int columns = 0;
    int rows = 0;
    std::vector<char> marks;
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
    const double distance = share * shift * StrokeUnits::PointsPerMm;
    if (!(distance != 0.0) || !std::isfinite(distance))
        return false;
    if (w.lengths.size() < 2)
        return false;
    target = w.segments.pointAt(w.parameterAt(w.lengthAt(tW) + distance));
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
    segments.advanceByLength(0.0, s.smooth * StrokeUnits::PointsPerMm, q, LengthTolerance);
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
    segments.advanceByLength(count, -s.smooth * StrokeUnits::PointsPerMm, q, LengthTolerance);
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
    // The text comes from a project file's attribute, so it meets the same bounds as a file.
    QDomDocument document;
    if (text.isEmpty() || !loadXmlDocument(text.toUtf8(), document, false))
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
        wrinkles.emplace_back(curve, settingsOf(curve, BeginSettingsId),
                              settingsOf(curve, EndSettingsId));
    }

    // One sweep over the pieces of every stroke and every wrinkle finds all crossings at once;
    // the strokes are the lower role, so each crossing has its stroke as curve A.
    const CurvePieceList wrinklePieces = curvesToPieces(wrinkleCurves, 2, 0.5);
    const WrinkleCells cells(wrinklePieces);
    const auto nearWrinkle = [&cells](const QPointF &a, const QPointF &b) {
        return cells.near(a, b);
    };
    CurvePieceList pieces;
    for (int k = 0; k < base.size(); ++k)
        pieces += curveToPiecesInRect(base.at(k), cells.bounds(), 1, 0.5, k, nearWrinkle);
    const int strokePieceCount = pieces.size();
    pieces += wrinklePieces;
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
