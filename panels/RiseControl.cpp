/*
 * Shows a signed rise as a handle on a scale with a stepped line drawn over it, and pairs that bar
 * with a number box. In the bar, value and maximum are the shared state: relayout places the
 * children from them, paintRise draws from them, and a drag of the handle changes the value and
 * announces it. The combined control keeps box and bar in step, copying the bar's value into the
 * box and a typed number back into the bar, and passes the bar's signals on as its own.
 */
#include "panels/RiseControl.h"

#include "panels/DashControl.h"
#include "panels/PropertiesBasics.h"
#include "panels/ScaleBackground.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

RiseControl::RiseControl(QWidget *parent) : QWidget(parent)
{
    // The handle's style sheet names a picture in these resources, so they are registered first.
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("RiseControl"));
    setWindowTitle(tr("Form"));
    resize(188, 46);

    backWidget = makeScaleBackground(this, 1);
    backWidget->setGeometry(0, 0, 120, 19);
    backWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    backWidget->setMaximumHeight(19);
    scaleWidget = new QWidget(this);
    scaleWidget->setObjectName(QStringLiteral("scaleWidget"));
    scaleWidget->setGeometry(30, 10, 120, 16);
    scaleWidget->setStyleSheet(darkToLightScaleStyle());
    riseWidget = new QWidget(this);
    riseWidget->setObjectName(QStringLiteral("riseWidget"));
    riseWidget->setGeometry(140, 30, 120, 80);
    // Created after riseWidget, the handle lies above it, though relayout stretches the line over
    // the whole control.
    riseButton = new QFrame(this);
    riseButton->setObjectName(QStringLiteral("riseButton"));
    riseButton->setGeometry(50, 0, 11, 20);
    riseButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    riseButton->setMaximumSize(11, 20);
    riseButton->setStyleSheet(handleStyleSheet(QStringLiteral("handler_a")));

    scaleWidget->setAttribute(Qt::WA_Hover);
    riseButton->installEventFilter(this);
    riseWidget->installEventFilter(this);
    // The control filters itself too; its own mouse events pass through the filter unhandled.
    installEventFilter(this);
    // The line covers the scale, so it must let the mouse through for the scale's hover style to
    // work.
    riseWidget->setAttribute(Qt::WA_TransparentForMouseEvents);
    riseWidget->setFocusPolicy(Qt::NoFocus);
    riseWidget->setEnabled(false);
}

// Sets the value without emitting valueChanged. A finite value beyond the maximum widens the scale
// to one and a half times its size, rounded: -12 on a scale of 10 gives a maximum of 18. The scale
// is not narrowed again here.
void RiseControl::setValue(double value)
{
    if (std::isfinite(value) && std::abs(value) > maximumValue) {
        // A huge rise from a damaged file would widen the scale to infinity: it ends at the value.
        const double widened = std::round(std::abs(value) * 1.5);
        maximumValue = std::isfinite(widened) ? widened : std::abs(value);
    }
    currentValue = value;
    relayout();
    update();
}

void RiseControl::setMaximum(double maximum)
{
    // A maximum below the current value is ignored. Nothing is moved here; a setValue call that
    // follows lays the handle out on the new scale.
    if (std::isfinite(maximum) && maximum >= currentValue)
        maximumValue = maximum;
}

void RiseControl::setColor(const QColor &colour)
{
    barColor = colour;
    relayout();
    update();
}

void RiseControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void RiseControl::relayout()
{
    const int w = width();
    const int h = height();
    // The handle is 11 wide, so its left edge has that much less to travel: 177 at a width of 188.
    const double span = w - 11;
    // The handle runs from -maximum at the left end to +maximum at the span.
    riseButton->move(barPosition(maximumValue + currentValue, span * 0.5, maximumValue), 0);
    scaleWidget->setFixedSize(std::max(int(span), 0), 4);
    // Inset by about half the handle, the strip runs under the handle's centre; it is 4 high and
    // centred vertically.
    scaleWidget->move(5, int((h - 4) * 0.5));
    const double y = (h - 20) * 0.5;
    backWidget->setGeometry(0, int(y), w, int(h - y));
    riseWidget->setGeometry(0, 0, w, h);
    riseWidget->update();
}

// Draws a high level, a slope across the middle and a low level; a negative value swaps the
// levels, and zero gives a flat line. It paints on riseWidget, so it may only run during that
// widget's paint event.
void RiseControl::paintRise()
{
    QPainter painter(riseWidget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QBrush(barColor), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setOpacity(0.8);
    const int W = riseWidget->width();
    const int H = riseWidget->height();
    if (W < 6)
        return;
    // At a height of 20, k is 8 and the middle line is at 10. A value equal to the maximum gives d
    // = 4: the left part is at 6, the right at 14.
    const int k = (H - 4) / 2;
    const double base = k + 2;
    double d = 0;
    // A zero maximum or a value that is not finite leaves the line flat; the clamp bounds a value
    // larger than the maximum.
    if (maximumValue > 0 && std::isfinite(maximumValue) && std::isfinite(currentValue))
        d = std::clamp(k * 0.5 * currentValue / maximumValue, -double(H), double(H));
    QPainterPath path;
    path.moveTo(6, base - d);
    path.lineTo(W * 0.5 - 3, base - d);
    path.lineTo(W * 0.5 + 3, base + d);
    path.lineTo(W - 8, base + d);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

bool RiseControl::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint && watched == riseWidget) {
        paintRise();
        // The event ends here, so the widget's own painting does not run.
        return true;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove)
        return QWidget::eventFilter(watched, event);
    if (!isEnabled() || watched != riseButton)
        return false;
    const HandleDrag::Outcome outcome = drag.follow(this, event);
    // Only an Apply outcome changes the value; of the others, Consumed alone keeps the event from
    // the handle.
    if (outcome != HandleDrag::Apply)
        return outcome == HandleDrag::Consumed;
    // Numbers that are not finite count as 0, so a drag can start from a damaged value and ends
    // with a finite one.
    const double top = std::isfinite(maximumValue) ? std::max(maximumValue, 0.0) : 0.0;
    const double start = std::isfinite(currentValue) ? currentValue : 0.0;
    // A step is scaled by maximum over width: with a maximum of 10 and a width of 100, a step of 5
    // adds 0.5. The result stays between -top and top, and a width of 0 counts as 1.
    currentValue = std::max(std::min(start + drag.step() * top / std::max(width(), 1), top), -top);
    relayout();
    update();
    emit valueChanged(this);
    return false;
}

RiseAdvancedControl::RiseAdvancedControl(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("RiseAdvancedControl"));
    setWindowTitle(tr("Form"));
    resize(221, 23);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setMaximumSize(16777215, 23);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);

    riseEdit = new QDoubleSpinBox(this);
    riseEdit->setObjectName(QStringLiteral("riseEdit"));
    riseEdit->setMinimumWidth(30);
    riseEdit->setMaximumWidth(30);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    riseEdit->setFont(font);
    riseEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    riseEdit->setRange(-10, 10);
    layout->addWidget(riseEdit);

    auto *barColumn = new QVBoxLayout();
    barColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    barColumn->setContentsMargins(0, -1, -1, -1);
    riseControl = new RiseControl(this);
    riseControl->setObjectName(QStringLiteral("riseControl"));
    riseControl->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    riseControl->setMaximumSize(16777215, 20);
    barColumn->addWidget(riseControl);
    layout->addLayout(barColumn);
    // Item 1 is the bar's column: it takes the spare width, while the box stays at 30.
    layout->setStretch(1, 100);

    // Connects on_riseEdit_editingFinished by the box's object name, so the names must be set
    // before this call and renaming the box would break the link.
    QMetaObject::connectSlotsByName(this);
    _rise_control_value_changed(riseControl);
    // This connection comes before the relay below, so the box already shows the new value when
    // outside listeners hear of it.
    connect(riseControl, &RiseControl::valueChanged, this,
            &RiseAdvancedControl::_rise_control_value_changed);
    connect(riseControl, &RiseControl::valueChanged, this, &RiseAdvancedControl::valueChanged);
    connect(riseControl, &RiseControl::editingFinished, this,
            &RiseAdvancedControl::editingFinished);
    connect(riseControl, &RiseControl::editingStarted, this, &RiseAdvancedControl::editingStarted);
}

void RiseAdvancedControl::setValue(double value)
{
    riseControl->setValue(value);
    // The bar's setValue emits nothing, so the box is filled here.
    riseEdit->setValue(riseControl->value());
}

void RiseAdvancedControl::setMaximum(double maximum)
{
    riseControl->setMaximum(maximum);
}

void RiseAdvancedControl::setColor(const QColor &colour)
{
    riseControl->setColor(colour);
}

void RiseAdvancedControl::_rise_control_value_changed(RiseControl *bar)
{
    riseEdit->setValue(bar->value());
}

void RiseAdvancedControl::on_riseEdit_editingFinished()
{
    const double typed = riseEdit->value();
    // The box also reports the end of editing when it loses focus; an unchanged number is no edit.
    if (typed == riseControl->value())
        return;
    riseControl->setValue(typed);
    // Sent as the bar's signal, it reaches outside listeners through the relay made in the
    // constructor.
    emit riseControl->editingFinished(riseControl);
}
