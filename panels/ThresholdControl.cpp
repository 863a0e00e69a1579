/*
 * Edits a threshold on a scale of 0 to 255, drawn solid up to the value and dashed beyond it; a
 * click on the scale swaps the dashed side between dark and light. The second class puts a text
 * box beside the bar and passes the bar's signals on. The bar's setValue() and setInverted() emit
 * nothing, so their callers refresh or report by themselves. Drags and clicks do emit, and a typed
 * number reaches the bar when editing ends.
 */
#include "panels/ThresholdControl.h"

#include "panels/DashControl.h"
#include "panels/PropertiesBasics.h"
#include "panels/ScaleBackground.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

ThresholdControl::ThresholdControl(QWidget *parent) : QWidget(parent)
{
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ThresholdControl"));
    setWindowTitle(tr("Form"));
    resize(299, 19);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setMaximumSize(16777215, 19);

    backWidget = makeScaleBackground(this, 0);
    backWidget->setGeometry(0, 0, 120, 41);
    scaleWidget = new QWidget(this);
    scaleWidget->setObjectName(QStringLiteral("scaleWidget"));
    scaleWidget->setGeometry(50, 0, 120, 31);
    // This style lasts until the first setInverted(), which puts in one of the two scale styles
    // and a tooltip.
    scaleWidget->setStyleSheet(
        QStringLiteral("QWidget {\n    background-color: rgba(32, 255, 8, 95);\n    "
                       "margin-bottom: 3px;\n}\nQWidget:hover{\n    background-color: rgba(32, "
                       "8, 255, 95);\n}"));
    thresholdButton = new QFrame(this);
    thresholdButton->setObjectName(QStringLiteral("thresholdButton"));
    thresholdButton->setGeometry(70, 0, 20, 20);
    thresholdButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    thresholdButton->setMaximumSize(20, 20);
    thresholdButton->setStyleSheet(handleStyleSheet(QStringLiteral("handler_d")));
    auto *layout = new QHBoxLayout(thresholdButton);
    layout->setObjectName(QStringLiteral("horizontalLayout_2"));
    layout->setContentsMargins(3, 2, 3, 2);

    scaleWidget->setAttribute(Qt::WA_Hover);
    thresholdButton->installEventFilter(this);
    scaleWidget->installEventFilter(this);
}

void ThresholdControl::setValue(int value)
{
    currentValue = value;
    relayout();
    update();
}

void ThresholdControl::setInverted(bool on)
{
    if (on) {
        scaleWidget->setStyleSheet(lightToDarkScaleStyle());
        scaleWidget->setToolTip(tr("Dashed line on dark"));
    } else {
        scaleWidget->setStyleSheet(darkToLightScaleStyle());
        scaleWidget->setToolTip(tr("Dashed line on light"));
    }
    inverted = on;
}

void ThresholdControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ThresholdControl::relayout()
{
    const int w = width();
    const int h = height();
    // Keeps 5 pixels free at either end: at width 265 the scale is 255 long, one pixel for each
    // step of the value. Under a width of 10 this goes negative, hence the floor of 0 below.
    const double span = w - 10;
    thresholdButton->setFixedSize(20, 20);
    thresholdButton->move(barPosition(currentValue, span, 255), 0);
    scaleWidget->setFixedSize(std::max(int(span), 0), 4);
    scaleWidget->move(5, 8);
    scaleWidget->update();
    backWidget->setGeometry(0, 2, w, h - 2);
}

void ThresholdControl::paintScale()
{
    QPainter painter(scaleWidget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(barColor);
    painter.setBrush(barColor);
    const double W = scaleWidget->width();
    // W is a divisor further down, so an empty scale ends here.
    if (W <= 0)
        return;
    const double m = scaleWidget->height() / 2;
    double e = currentValue * W / 255;
    QPainterPath solid;
    solid.moveTo(e, m - 2);
    solid.lineTo(e, m + 2);
    solid.lineTo(0, m + 2);
    solid.lineTo(0, m - 2);
    solid.lineTo(e, m - 2);
    painter.drawPath(solid);
    // The first step is a quarter of the rest, but at least 10, so that a value near the end still
    // gets dashes. With W 255 and a value of 55, e is 55 and the step 50.
    double step = std::max((W - e) * 0.25, 10.0);
    // Each pass moves e on by the step, divides the step by 1.2 and draws a dash back from e over
    // 0.7 of the new step. From 55 and 50, e becomes 105 and the step 41.7, so the dash runs from
    // 75.8 to 105. The shrinking step ends the loop; dashes past W are clipped by the widget.
    while (step > 2) {
        e += step;
        step /= 1.2;
        // Half the dash's height, falling from 2 at the left end to 0 at the right: about 1.18 for
        // e at 105.
        const double o = 2 * (1 - e / W);
        const double a = e - 0.7 * step;
        QPainterPath dash;
        dash.moveTo(a, m - o);
        dash.lineTo(a, m + o);
        dash.lineTo(e, m + o);
        dash.lineTo(e, m - o);
        dash.lineTo(a, m - o);
        painter.drawPath(dash);
    }
}

bool ThresholdControl::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint && watched == scaleWidget) {
        paintScale();
        return true;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove)
        return QWidget::eventFilter(watched, event);
    // The filter sees mouse events before QWidget drops those of a disabled widget, so the check
    // has to be made here.
    if (!isEnabled())
        return false;
    if (watched == scaleWidget && type == QEvent::MouseButtonRelease && !drag.dragging()) {
        // setInverted() emits nothing, so both signals go out here, the value first and the end of
        // the edit after it.
        setInverted(!inverted);
        emit valueChanged(this);
        emit editingFinished(this);
        return true;
    }
    if (watched != thresholdButton)
        return false;
    const HandleDrag::Outcome outcome = drag.follow(this, event);
    if (outcome != HandleDrag::Apply)
        return outcome == HandleDrag::Consumed;
    // A step as wide as the bar is worth 255. At width 255, a step of 10 takes 100 to 110, and 250
    // to the limit of 255. max() avoids a division by 0.
    currentValue = int(std::clamp(currentValue + drag.step() * 255 / std::max(width(), 1), 0.0, 255.0));
    relayout();
    emit valueChanged(this);
    return false;
}

ThresholdAdvancedControl::ThresholdAdvancedControl(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ThresholdAdvancedControl"));
    setWindowTitle(tr("Form"));
    resize(272, 26);
    setMinimumHeight(26);
    setMaximumSize(16777215, 26);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *editColumn = new QVBoxLayout();
    editColumn->setObjectName(QStringLiteral("verticalLayout"));
    editColumn->setContentsMargins(0, -1, -1, -1);
    thresholdEdit = new QLineEdit(this);
    thresholdEdit->setObjectName(QStringLiteral("thresholdEdit"));
    thresholdEdit->setMinimumWidth(30);
    thresholdEdit->setMaximumWidth(25);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    thresholdEdit->setFont(font);
    thresholdEdit->setAlignment(Qt::AlignCenter);
    // Up to three digits, none of them required, so the text may be empty;
    // on_thresholdEdit_editingFinished reads that as 0.
    thresholdEdit->setInputMask(QStringLiteral("000"));
    thresholdEdit->setText(QStringLiteral("255"));
    editColumn->addWidget(thresholdEdit);
    layout->addLayout(editColumn);

    auto *barColumn = new QVBoxLayout();
    barColumn->setObjectName(QStringLiteral("verticalLayout_2"));
    barColumn->setContentsMargins(0, -1, 2, -1);
    thresholdControl = new ThresholdControl(this);
    thresholdControl->setObjectName(QStringLiteral("thresholdControl"));
    thresholdControl->setMinimumHeight(26);
    barColumn->addWidget(thresholdControl);
    layout->addLayout(barColumn);
    layout->setStretch(1, 100);

    QMetaObject::connectSlotsByName(this);
    // Called directly, as the bar is not connected yet; this replaces the "255" with the bar's own
    // value.
    _threshold_control_value_changed(thresholdControl);
    // Connected before the signal is passed on: slots run in the order of connection, so outside
    // listeners find the box up to date.
    connect(thresholdControl, &ThresholdControl::valueChanged, this,
            &ThresholdAdvancedControl::_threshold_control_value_changed);
    connect(thresholdControl, &ThresholdControl::valueChanged, this,
            &ThresholdAdvancedControl::valueChanged);
    connect(thresholdControl, &ThresholdControl::editingFinished, this,
            &ThresholdAdvancedControl::editingFinished);
    connect(thresholdControl, &ThresholdControl::editingStarted, this,
            &ThresholdAdvancedControl::editingStarted);
}

void ThresholdAdvancedControl::setValue(int value)
{
    thresholdControl->setValue(value);
    _threshold_control_value_changed(thresholdControl);
}

void ThresholdAdvancedControl::setInverted(bool on)
{
    thresholdControl->setInverted(on);
}

void ThresholdAdvancedControl::setColor(const QColor &colour)
{
    thresholdControl->setColor(colour);
}

int ThresholdAdvancedControl::value() const
{
    return thresholdControl->value();
}

bool ThresholdAdvancedControl::isInverted() const
{
    return thresholdControl->isInverted();
}

void ThresholdAdvancedControl::_threshold_control_value_changed(ThresholdControl *bar)
{
    // setText() does not emit editingFinished, so this cannot loop back into the bar.
    thresholdEdit->setText(QString::number(bar->value()));
}

void ThresholdAdvancedControl::on_thresholdEdit_editingFinished()
{
    bool ok = false;
    int typed = thresholdEdit->text().trimmed().toInt(&ok);
    if (!ok)
        typed = 0;
    // Pressing Return without a change also ends editing; the comparison keeps that from being
    // reported.
    if (typed == thresholdControl->value())
        return;
    thresholdControl->setValue(typed);
    // The end of the edit is announced in the bar's name and travels on through the constructor's
    // connection. valueChanged is not sent on this path, so listeners have to read the new value
    // when editing finishes.
    emit thresholdControl->editingFinished(thresholdControl);
}
