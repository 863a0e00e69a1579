/*
 * Shows a base and a thickness as two handles on a bar and lets the mouse change them. setBase()
 * and setThickness() clamp the values, keep the base at or below the thickness and end in
 * changed(), which has relayout() derive the pixel positions and then emits valueChanged. Mouse
 * events of the child widgets arrive through eventFilter(), and handleMouse() turns drags into
 * calls of the same two setters. paintWedge() draws from the positions relayout() left.
 */
#include "panels/ThicknessControl.h"

#include "panels/PropertiesBasics.h"
#include "panels/ScaleBackground.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The largest automatic maximum: thicknesses from damaged files must not turn into huge or
// undefined integers on the way.
constexpr double AutomaticMaximumLimit = 1.0e6;

// A non-finite value from a file: NaN counts as the lowest value, infinities as the ends.
double finiteOr(double value, double low, double high)
{
    if (std::isnan(value))
        return low;
    if (std::isinf(value))
        return value > 0 ? high : low;
    return value;
}

} // namespace

ThicknessControl::ThicknessControl(QWidget *parent) : QWidget(parent)
{
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ThicknessControl"));
    setWindowTitle(tr("Form"));
    resize(365, 28);
    setMaximumSize(16777215, 28);
    setBaseSize(0, 26);

    backWidget = makeScaleBackground(this, 0);
    backWidget->setGeometry(280, 20, 120, 80);

    // Siblings stack in the order they are made: scale, wedge, base handle, thickness handle.
    // Where both handles meet, the thickness one gets the mouse. The geometries given here last
    // only until relayout().
    scaleWidget = new QWidget(this);
    scaleWidget->setObjectName(QStringLiteral("scaleWidget"));
    scaleWidget->setGeometry(80, 0, 191, 21);

    thickWidget = new QWidget(this);
    thickWidget->setObjectName(QStringLiteral("thickWidget"));
    thickWidget->setGeometry(310, 10, 120, 80);

    // A handle is a bare frame moved by hand: a layout of its own would lay out nothing and only
    // queue layout requests at every show, which a page of many bars pays for.
    const auto makeHandle = [this](const char *name, int x) {
        auto *handle = new QFrame(this);
        handle->setObjectName(QLatin1String(name));
        handle->setGeometry(x, 0, 11, 20);
        handle->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        handle->setMaximumSize(11, 20);
        handle->setStyleSheet(handleStyleSheet(QStringLiteral("handler_b")));
        return handle;
    };
    baseButton = makeHandle("baseButton", 74);
    thickButton = makeHandle("thickButton", 200);

    for (QWidget *child :
         std::initializer_list<QWidget *>{baseButton, thickButton, scaleWidget, thickWidget})
        child->installEventFilter(this);
    scaleWidget->setAttribute(Qt::WA_Hover);
    thickButton->setAttribute(Qt::WA_Hover);
    baseButton->setAttribute(Qt::WA_Hover);
    // The wedge covers the whole bar, so it must let the mouse through to the scale beneath.
    thickWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
    thickWidget->setFocusPolicy(Qt::NoFocus);
    thickWidget->setEnabled(false);
}

void ThicknessControl::setBase(double value)
{
    // While the maximum is automatic only the thickness sets it; the base is not lowered to it.
    const bool automatic = maximumValue < 0;
    const double top = automatic ? AutomaticMaximumLimit : maximumValue;
    baseValue = std::min(std::max(finiteOr(value, minimumValue, top), minimumValue), top);
    // The base pushes the thickness up: with maximum 2 and thickness 1, setBase(1.5) makes both
    // 1.5. When locked, the thickness also follows it down.
    if (baseValue > thicknessValue || locked)
        thicknessValue = baseValue;
    changed();
}

void ThicknessControl::setThickness(double value)
{
    if (maximumValue < 0) {
        const double wanted =
            std::clamp(finiteOr(value, 0.0, AutomaticMaximumLimit), 0.0, AutomaticMaximumLimit);
        // Rounds up to an even number: a thickness of 3 gives 2 * 2 = 4, and 5 gives 6. The
        // maximum is then no longer negative, so later calls keep it.
        maximumValue = 2 * int(std::ceil(wanted / 2));
        if (maximumValue == 0)
            maximumValue = 2;
    }
    thicknessValue =
        std::max(std::min(finiteOr(value, minimumValue, maximumValue), maximumValue), minimumValue);
    if (baseValue > thicknessValue)
        baseValue = thicknessValue;
    // Constant width: the thickness has no handle of its own and stays with the base.
    if (locked)
        thicknessValue = baseValue;
    changed();
}

void ThicknessControl::setValues(double base, double thickness)
{
    // The thickness goes last and wins a conflict: setValues(1.5, 1) ends with both at 1.
    // valueChanged goes out three times on the way.
    setBase(base);
    setThickness(thickness);
    changed();
}

void ThicknessControl::setMaximum(double value)
{
    // No valueChanged here: whoever mirrors the values has to refresh them, as the setValues call
    // that follows in ThicknessAdvancedControl does.
    maximumValue = value;
    thicknessValue = std::min(thicknessValue, value);
    baseValue = std::min(baseValue, thicknessValue);
    relayout();
    update();
}

void ThicknessControl::setLocked(bool on)
{
    // Unlocking does not bring the earlier thickness back; it stays at the base until set again.
    locked = on;
    if (on)
        thicknessValue = baseValue;
    relayout();
}

void ThicknessControl::setThickerOnLight(bool on)
{
    // Only stored: the scale's style and tooltip follow at the next relayout().
    thickerOnLight = on;
}

void ThicknessControl::setColor(const QColor &colour)
{
    barColor = colour;
    thickWidget->update();
}

void ThicknessControl::changed()
{
    relayout();
    update();
    emit valueChanged(this);
}

void ThicknessControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ThicknessControl::relayout()
{
    const int w = width();
    const int h = height();
    // Leaves room for the 11 pixel handle: at width 211 and maximum 2 the span is 200, so a
    // thickness of 1.5 stands at 150, and 2 stands at 200, flush with the right edge. The floor
    // keeps the span positive on a narrow bar.
    const double span = std::max(w - 11.0, 7.0);
    range = maximumValue - minimumValue;
    // An empty range (no maximum yet, or a maximum of 0) puts both handles at the left end.
    const double scale = range > 0 ? span / range : 0.0;
    thicknessPosition = int(thicknessValue * scale);
    basePosition = int(baseValue * scale);
    thickButton->move(thicknessPosition, 3);
    baseButton->move(basePosition, 3);
    scaleWidget->setFixedSize(int(span), 4);
    scaleWidget->move(5, int((h - 4) * 0.5));
    if (thickerOnLight) {
        scaleWidget->setStyleSheet(darkToLightScaleStyle());
        scaleWidget->setToolTip(tr("Thicker on light"));
    } else {
        scaleWidget->setStyleSheet(lightToDarkScaleStyle());
        scaleWidget->setToolTip(tr("Thicker on dark"));
    }
    thickWidget->setGeometry(rect());
    const double top = (h - 16) * 0.5;
    backWidget->setGeometry(0, int(top), w, int(h - top));
    thickButton->setVisible(!locked);
    thickWidget->update();
}

void ThicknessControl::paintWedge()
{
    QPainter painter(thickWidget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(barColor);
    painter.setBrush(barColor);
    const double W = std::max(thickWidget->width(), 1);
    // Half-heights grow with x and would reach 4 at the full width. At width 211, a base at 50 and
    // a thickness at 150 give about 0.95 and 2.84 pixels, and the strip left of that base stays at
    // 0.95.
    const double k = 4.0 / W;
    const double m = thickWidget->height() / 2;
    const double T = thicknessPosition;
    const double P = basePosition;
    const double B = std::max(P, 5.0);
    QPainterPath path;
    path.moveTo(T, m - T * k);
    path.lineTo(T, m + T * k);
    path.lineTo(B, m + P * k);
    path.lineTo(5, m + B * k);
    path.lineTo(5, m - B * k);
    path.lineTo(B, m - B * k);
    path.lineTo(T, m - T * k);
    painter.drawPath(path);
}

bool ThicknessControl::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Paint:
        if (watched == thickWidget) {
            paintWedge();
            // Takes the place of the widget's own painting. A painter may open on a widget only
            // during its paint event, hence the filter.
            return true;
        }
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
        if (watched == scaleWidget)
            update();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return handleMouse(watched, event);
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool ThicknessControl::handleMouse(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A click on the scale swaps the side on release, unless a handle is being dragged. The flag
    // is set directly, so layout and both signals follow by hand.
    if (watched == scaleWidget && type == QEvent::MouseButtonRelease && !drag.dragging()) {
        thickerOnLight = !thickerOnLight;
        relayout();
        update();
        emit valueChanged(this);
        emit editingFinished(this);
        return true;
    }
    if (watched != thickButton && watched != baseButton)
        return false;
    if (type == QEvent::MouseButtonDblClick) {
        // The double-clicked handle stays and the other joins it: from 0.5 and 1.5, the thickness
        // handle gives 1.5 for both, the base handle 0.5.
        if (watched == thickButton)
            setBase(thicknessValue);
        else
            setThickness(baseValue);
        emit valueChanged(this);
        emit editingFinished(this);
        return true;
    }
    if (drag.follow(this, event) != HandleDrag::Apply)
        return true;
    // A step as wide as the bar covers the full range: at width 200 and maximum 2, a step of 10
    // adds 0.1. The setter clamps what goes beyond the ends.
    const double delta = drag.step() * (maximumValue - minimumValue) / std::max(width(), 1);
    if (watched == thickButton)
        setThickness(thicknessValue + delta);
    else
        setBase(baseValue + delta);
    return true;
}
