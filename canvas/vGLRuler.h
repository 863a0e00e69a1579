#pragma once

#include <QBrush>
#include <QObject>
#include <QPen>
#include <QRect>
#include <QString>
#include <QTransform>
#include <QVector>

class QLineF;
class QPainter;
class QRectF;

// One tick of a ruler: its offset in pixels from the ruler's start, its kind and, for labelled
// ticks, the text.
struct RulerTick
{
    enum Kind { Short, Middle, Labelled };

    double offset = 0.0;
    Kind kind = Short;
    QString label;
};

// The rulers along the top and left edges of the canvas and the box where they meet, in the unit
// of the measurement setting. The canvas owns one and paints it from its drawRuler slot into the
// holder around it, whose margins of 16 pixels the rulers fill.
//
// THREAD-SAFETY: GUI thread only (it paints and reads the settings store).
class vGLRuler : public QObject
{
    Q_OBJECT

public:
    // Ruler bands are this many pixels thick.
    static constexpr int Thickness = 16;
    // The most ticks one ruler walks, whatever the view: a far-away view makes the tick values
    // too large for a step to change them.
    static constexpr int MaxTicks = 100000;

    explicit vGLRuler(QObject *parent = nullptr);

    // Paints both rulers and the corner box for a canvas at `canvasRect` (holder coordinates)
    // shown through `view` (document to canvas pixels), in the measurement from the settings.
    void draw(QPainter *painter, const QRect &canvasRect, const QTransform &view);
    // The same with the measurement given: 0 px, 1 mm, 2 inch.
    void draw(QPainter *painter, const QRect &canvasRect, const QTransform &view, int measurement);

    // Unit text and document points per unit for a measurement ("px", "mm", "inch"; empty and 1
    // for anything else); also stored as the ruler's current unit.
    void setMeasurement(int measurement);
    const QString &unitText() const { return unit; }
    double unitFactor() const { return factor; }
    const QRect &rulerRect() const { return rect; }

    // The colours of the bands, the corner box, the lines along the inner edges, the ticks and
    // the labels.
    void setColours(const QBrush &band, const QBrush &corner, const QPen &edge, const QPen &tick,
                    const QPen &text);
    const QBrush &bandColour() const { return bandBrush; }

    // The ticks of a ruler of `length` pixels (its rectangle's width or height) whose first pixel
    // shows document coordinate `start`, at `scale` pixels per point, walking until an offset
    // passes `limit`. Empty for a scale that is not a positive number or a start that is not one.
    QVector<RulerTick> ticks(double start, double scale, double limit, bool negateLabels) const;

private:
    // A ruler's band, which becomes the clip of what follows, and the line along its inner edge.
    void drawBand(QPainter &painter, const QRectF &band, const QLineF &edge);
    void drawHorizontal(QPainter &painter, const QTransform &view);
    void drawVertical(QPainter &painter, const QTransform &view);
    void drawCorner(QPainter &painter);

    QBrush bandBrush;
    QBrush cornerBrush;
    QPen edgePen;
    QPen tickPen;
    QPen textPen;
    double factor = 1.0;
    QString unit;
    QRect rect;
};
