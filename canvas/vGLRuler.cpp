/*
 * Paints the canvas rulers by turning the view transform into a list of ticks and drawing that
 * list inside a clipped band. draw() first stores the canvas rectangle, unit text and factor in
 * members, which the horizontal, vertical and corner passes then read. The two ruler passes share
 * one path: paint the band, find the document point at the canvas's top-left pixel, ask ticks()
 * for offsets and labels. ticks() works from its arguments and the stored factor, so
 * setMeasurement() has to run before it.
 */
#include "canvas/vGLRuler.h"

#include "model/vEnvironment.h"

#include <QFont>
#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <limits>

namespace {

// Distances from a band's outer edge, used as y on the top ruler and as x on the left one. Middle
// ticks start at 9.6 and short ones at 12.8; all end at 14.5, one pixel before the edge line at
// 15.5.
constexpr double LabelledTop = 2.0;
constexpr double MiddleTop = 0.6 * vGLRuler::Thickness;
constexpr double ShortTop = 0.8 * vGLRuler::Thickness;
constexpr double TickBottom = vGLRuler::Thickness - 1.5;
constexpr double TextBaseline = 10.0;

double tickTop(RulerTick::Kind kind)
{
    switch (kind) {
    case RulerTick::Labelled:
        return LabelledTop;
    case RulerTick::Middle:
        return MiddleTop;
    case RulerTick::Short:
        break;
    }
    return ShortTop;
}

// The document point of the canvas's top-left pixel; false when the view cannot be inverted.
bool topLeftInDocument(const QTransform &view, QPointF &out)
{
    bool invertible = false;
    const QTransform inverse = view.inverted(&invertible);
    if (!invertible)
        return false;
    out = inverse.map(QPointF(0, 0));
    // An invertible view with perspective can still map the corner to infinity, so the result is
    // checked too. On false, out may already have been overwritten.
    return std::isfinite(out.x()) && std::isfinite(out.y());
}

} // namespace

// Width 0 makes the pens cosmetic: their lines stay one pixel wide under any painter transform.
vGLRuler::vGLRuler(QObject *parent)
    : QObject(parent), bandBrush(QColor(240, 240, 240, 220)),
      cornerBrush(QColor(210, 210, 210, 210)), edgePen(QColor(0, 0, 0, 100), 0),
      tickPen(QColor(0, 0, 0, 100), 0), textPen(QColor(0, 0, 0, 180), 0)
{}

// No repaint is requested here; new colours show at the next draw.
void vGLRuler::setColours(const QBrush &band, const QBrush &corner, const QPen &edge,
                          const QPen &tick, const QPen &text)
{
    bandBrush = band;
    cornerBrush = corner;
    edgePen = edge;
    tickPen = tick;
    textPen = text;
}

void vGLRuler::setMeasurement(int measurement)
{
    switch (measurement) {
    case 0:
        unit = QStringLiteral("px");
        factor = 1.0;
        break;
    case 1:
        unit = QStringLiteral("mm");
        // Points per millimetre, 72 / 25.4 rounded.
        factor = 2.83465;
        break;
    case 2:
        // Not 72: the inch ruler has always counted this many points.
        unit = QStringLiteral("inch");
        factor = 72.00011;
        break;
    default:
        unit.clear();
        factor = 1.0;
        break;
    }
}

QVector<RulerTick> vGLRuler::ticks(double start, double scale, double limit,
                                   bool negateLabels) const
{
    QVector<RulerTick> out;
    // A scale that is not a positive number would give a step of zero or not a number, and the
    // walk would never pass its limit.
    if (!(scale > 0.0) || !std::isfinite(scale) || !std::isfinite(start) || !std::isfinite(limit))
        return out;
    // Picks a power of five as label distance. At scale 1, log10(113) floors to 2, so q is 25, the
    // tick step d is 2.5 and e, the step in pixels before the unit factor, is 2.5.
    double q = std::pow(5.0, std::floor(std::log10(113.0 / scale)));
    double d = q / 10.0;
    double e = d * scale;
    // Steps under two pixels are doubled once: scale 2 gives q = 5 and e = 1, which become 10 and
    // 2.
    if (e < 2.0) {
        q *= 2.0;
        d = q / 10.0;
        e = d * scale;
    }
    const double g = std::trunc(e / 10.0);
    // Wide steps are split by an even number. At scale 1100, d is 0.02 and e is 22, so g is 2 and
    // h becomes 0.01; an odd g of 3 would also divide by 2.
    double h = d;
    if (g > 1.0)
        h = d / (std::fmod(g, 2.0) == 1.0 ? g - 1.0 : g);
    // Tick values are counted in steps from the labelled step before the canvas's first pixel,
    // so that zero and the labels come out exact instead of as sums of rounded steps.
    const double stepsPerLabel = std::round(q / h);
    // trunc rounds towards zero, so the extra label step back is what puts a negative start behind
    // the first tick: with q = 25, a start of -30 gives -1, then -2, and the walk begins at -50.
    const double firstStep = (std::trunc(start / (factor * q)) - 1.0) * stepsPerLabel;
    // Catches what the first check cannot: a scale so tiny that 113 / scale overflows makes q
    // infinite and h not a number.
    if (!(h > 0.0) || !std::isfinite(h) || !std::isfinite(firstStep) || !(q > 0.0))
        return out;

    double previous = -std::numeric_limits<double>::infinity();
    for (int o = 0; o < MaxTicks; ++o) {
        const double u = (firstStep + o) * h;
        const double t = (u * factor - start) * scale;
        // Far from the origin a step is lost in rounding and the walk would stand still.
        if (!(t > previous))
            break;
        previous = t;
        if (t >= 0.0) {
            RulerTick tick;
            tick.offset = t;
            // firstStep is a multiple of ten, so every tenth step is a round one. At scale 1,
            // factor 1 and start 30 the walk begins at 0, and the first label, 50, comes at o = 20
            // with offset 20.
            if (o % 10 == 0) {
                tick.kind = RulerTick::Labelled;
                const double value = negateLabels ? -u : u;
                // Negating zero gives -0.0, which compares equal to 0.0 and is replaced, so the
                // label carries no minus sign.
                tick.label = QStringLiteral("%0").arg(value == 0.0 ? 0.0 : value);
            } else {
                tick.kind = o % 5 == 0 ? RulerTick::Middle : RulerTick::Short;
            }
            out.append(tick);
        }
        // Tested after the append, so the first tick beyond the limit is still in the list.
        if (t > limit)
            break;
    }
    return out;
}

void vGLRuler::draw(QPainter *painter, const QRect &canvasRect, const QTransform &view)
{
    draw(painter, canvasRect, view, vEnvironment::measurement());
}

void vGLRuler::draw(QPainter *painter, const QRect &canvasRect, const QTransform &view,
                    int measurement)
{
    if (!painter)
        return;
    painter->save();
    painter->setFont(QFont(QStringLiteral("Arial"), 9));
    // These members keep their values after the paint, so rulerRect(), unitText() and unitFactor()
    // describe the last draw.
    rect = canvasRect;
    setMeasurement(measurement);
    drawHorizontal(*painter, view);
    drawVertical(*painter, view);
    drawCorner(*painter);
    painter->restore();
}

void vGLRuler::drawBand(QPainter &painter, const QRectF &band, const QLineF &edge)
{
    QPainterPath clip;
    clip.addRect(band);
    // The clip is replaced, not intersected: the two bands do not overlap, and an intersection
    // would leave the second ruler empty.
    painter.setClipPath(clip, Qt::ReplaceClip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bandBrush);
    painter.drawRect(band);
    painter.setPen(edgePen);
    painter.drawLine(edge);
}

void vGLRuler::drawHorizontal(QPainter &painter, const QTransform &view)
{
    const int w = rect.width();
    drawBand(painter, QRectF(Thickness, 0, w, Thickness),
             QLineF(Thickness, Thickness - 0.5, Thickness + w, Thickness - 0.5));

    const QFontMetrics metrics(painter.font());
    const int unitWidth = metrics.horizontalAdvance(unit);
    // Labels and ticks give way to the unit text at the right end.
    const double labelLimit = w - (unitWidth + 2) - 1;
    const double limit = (w - 1 - 15) * factor - (unitWidth + 2);

    QPointF origin;
    // Without a usable origin the band and the unit text are still painted, just without ticks.
    if (topLeftInDocument(view, origin)) {
        const double right = rect.left() + w;
        for (const RulerTick &tick : ticks(origin.x(), view.m11(), limit, false)) {
            const double x = rect.left() + tick.offset;
            if (x < 0.0 || x >= right)
                continue;
            if (tick.kind == RulerTick::Labelled &&
                x + metrics.horizontalAdvance(tick.label) < labelLimit) {
                painter.setPen(textPen);
                painter.drawText(QPointF(int(x + 2), TextBaseline), tick.label);
            }
            if (x < labelLimit) {
                painter.setPen(tickPen);
                painter.drawLine(QPointF(x, TickBottom), QPointF(x, tickTop(tick.kind)));
            }
        }
    }
    painter.setPen(textPen);
    painter.drawText(QPointF(int(labelLimit), TextBaseline), unit);
}

void vGLRuler::drawVertical(QPainter &painter, const QTransform &view)
{
    const int h = rect.height();
    drawBand(painter, QRectF(0, Thickness, Thickness, h),
             QLineF(Thickness - 0.5, Thickness, Thickness - 0.5, Thickness + h));

    QPointF origin;
    if (!topLeftInDocument(view, origin))
        return;
    const QFontMetrics metrics(painter.font());
    const double limit = (h - 1 - 15) * factor;
    // The scale is m11 here too, so both axes are taken to be scaled alike; ticks() would return
    // nothing for a negative m22.
    for (const RulerTick &tick : ticks(origin.y(), view.m11(), limit, view.m22() < 0.0)) {
        const double y = rect.top() + tick.offset;
        if (y < 0.0)
            continue;
        // The label needs its whole width between the tick and the corner box. A 20 pixel label at
        // y = 40 runs from 38 up to 18 and fits; at y = 36 it would reach 14, so it is left out.
        if (tick.kind == RulerTick::Labelled &&
            y > metrics.horizontalAdvance(tick.label) + Thickness) {
            // The label reads upwards from just above its tick.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.save();
            painter.setPen(textPen);
            painter.rotate(-90.0);
            // After the quarter turn local x points up the screen, so x = 2 - y lands two pixels
            // above the tick and the baseline becomes a distance from the left edge.
            painter.drawText(QPointF(int(2 - y), TextBaseline), tick.label);
            painter.restore();
        }
        painter.setPen(tickPen);
        painter.drawLine(QPointF(TickBottom, y), QPointF(tickTop(tick.kind), y));
    }
}

void vGLRuler::drawCorner(QPainter &painter)
{
    // The clip left by the vertical band starts below this box and would hide it.
    painter.setClipRect(QRect(0, 0, Thickness, Thickness), Qt::ReplaceClip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cornerBrush);
    painter.drawRect(QRectF(0, 0, Thickness, Thickness));
    painter.setPen(tickPen);
    painter.drawLine(QPointF(4, 8), QPointF(12, 8));
    painter.drawLine(QPointF(8, 4), QPointF(8, 12));
    painter.fillRect(QRectF(15, 15, 2, 2), edgePen.color());
}
