/*
 * Shows an interval as a draggable marker over a bar, beside a number field and a parity box, and
 * writes edits to the strokes templates. The indicator holds the current value: dragging, typing
 * and loading go through setValue, whose valueChanged signal refreshes the number field. Templates
 * are written only by apply, which runs when a drag ends, a new number is entered or the parity
 * changes. It reads the indicator and the box, so both must be up to date before the call.
 */
#include "panels/IntervalControl.h"

#include "strokes/PropertyIds.h"
#include "panels/PropertyCaptions.h"
#include "strokes/StrokesTemplateData.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

IntervalControl::IntervalControl(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IntervalControl"));
    setMinimumHeight(16);
    bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("background-color: rgb(42, 130, 218);"));
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    marker = new QWidget(this);
    marker->setObjectName(QStringLiteral("marker"));
    marker->setStyleSheet(QStringLiteral("background-color: rgb(230, 230, 230);"));
    marker->setAttribute(Qt::WA_TransparentForMouseEvents);
    updateLayout();
}

// The limits are tested before rounding, so infinities end at 0 or at the maximum, while values in
// between snap to tenths: 1.26 becomes 1.3. valueChanged goes out on every call, even when the
// value stays the same.
void IntervalControl::setValue(double x)
{
    if (x < 0)
        currentValue = 0;
    else if (x > maximumValue)
        currentValue = maximumValue;
    else if (std::isfinite(x))
        currentValue = std::round(x * 10) / 10;
    // a value that is not a number leaves the indicator where it is
    updateLayout();
    repaint();
    emit valueChanged(this);
}

void IntervalControl::setMaximum(double maximum)
{
    maximumValue = std::isfinite(maximum) ? maximum : 0.0;
    updateLayout();
}

void IntervalControl::updateLayout()
{
    const int W = width();
    const int H = height();
    // The marker is 7 pixels wide, so it travels the width less 7. At width 107, height 20,
    // maximum 2 and value 0.5 the share is 0.25: the marker stands at 25, and the bar is 100 wide,
    // 4 high and starts 8 down.
    const double u = std::max(W - 7, 7);
    // The zero-maximum rule of the bars: no scale, so the marker stands at the left end.
    const double share = maximumValue > 0 ? std::clamp(currentValue / maximumValue, 0.0, 1.0) : 0.0;
    markerX = int(u * share);
    marker->setFixedSize(7, std::max(H, 0));
    marker->move(markerX, 0);
    const double g = H * 0.8 * share;
    bar->setFixedSize(int(u), int(g));
    bar->move(3, int((H - g) * 0.5));
}

void IntervalControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}

void IntervalControl::setFromPointer(int x)
{
    // Inverse of updateLayout: the 3 puts the marker's middle under the pointer. At width 107 and
    // maximum 2, x = 53 gives (53 - 3) * 2 / 100 = 1. A drag may leave the widget; setValue then
    // clamps the result to the scale.
    const double u = std::max(width() - 7, 7);
    setValue(maximumValue > 0 ? (x - 3) * maximumValue / u : 0.0);
}

void IntervalControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    dragging = true;
    // Sent before the pointer changes the value, so that a listener can still read the old one.
    emit editingStarted(this);
    setFromPointer(event->pos().x());
}

void IntervalControl::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging)
        setFromPointer(event->pos().x());
}

void IntervalControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (!dragging || event->button() != Qt::LeftButton)
        return;
    dragging = false;
    emit editingFinished(this);
}

LinePropertiesControl::LinePropertiesControl(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LinePropertiesControl"));
    setMaximumHeight(26);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    intervalEdit = new QLineEdit(this);
    intervalEdit->setObjectName(QStringLiteral("intervalEdit"));
    intervalEdit->setMaximumWidth(40);
    layout->addWidget(intervalEdit);
    intervalControl = new IntervalControl(this);
    intervalControl->setMaximum(2.0);
    layout->addWidget(intervalControl, 100);
    positionControl = new QComboBox(this);
    positionControl->setObjectName(QStringLiteral("positionControl"));
    positionControl->addItems({QStringLiteral("All"), QStringLiteral("Odd"), QStringLiteral("Even"),
                               QStringLiteral("Auto")});
    layout->addWidget(positionControl);
    // Connects the two on_ slots by object name, so both children must exist and be named by now.
    // The box is filled earlier, so that its first index change does not reach apply.
    QMetaObject::connectSlotsByName(this);
    connect(intervalControl, &IntervalControl::valueChanged, this,
            &LinePropertiesControl::_control_value_changed);
    connect(intervalControl, &IntervalControl::editingFinished, this,
            &LinePropertiesControl::_control_editing_finished);
    connect(intervalControl, &IntervalControl::editingStarted, this,
            &LinePropertiesControl::_control_editing_started);
}

void LinePropertiesControl::load(const vxGraphics &object)
{
    const GraphicsData *t = StrokesTemplateData::fromHandle(object);
    if (!t)
        return;
    intervalControl->setValue(t->doubleProperty(PropertyIds::Interval, 0.0));
    // Only the box is blocked, since its change slot would write to the templates. The indicator's
    // signal just refreshes the number field.
    const QSignalBlocker blocker(positionControl);
    positionControl->setCurrentIndex(
        std::clamp(t->intProperty(PropertyIds::ParityPos, 0), 0, positionControl->count() - 1));
}

void LinePropertiesControl::apply()
{
    storeUndoStep(QStringLiteral("Edit %1").arg(propertyTitle(PropertyIds::Interval)), 17);
    const double interval = intervalControl->value();
    const int parity = positionControl->currentIndex();
    const PropertiesEditScope scope;
    for (const vxGraphics &object : qAsConst(objects)) {
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
        if (!t)
            continue;
        t->setDoubleProperty(PropertyIds::Interval, interval);
        if (t->propertyIds().contains(int(PropertyIds::ParityPos)))
            t->setIntProperty(PropertyIds::ParityPos, parity);
    }
}

void LinePropertiesControl::_control_value_changed(IntervalControl *control)
{
    intervalEdit->setText(QStringLiteral("%1").arg(control->value()));
}

void LinePropertiesControl::_control_editing_finished(IntervalControl *)
{
    apply();
    emit notifier.editingFinished(this);
}

void LinePropertiesControl::_control_editing_started(IntervalControl *)
{
    emit notifier.editingStarted(this);
}

void LinePropertiesControl::on_intervalEdit_editingFinished()
{
    bool ok = false;
    const double typed = intervalEdit->text().toDouble(&ok);
    // Leaving the field untouched is no edit, because the shown text parses back to the same
    // tenth. A typed 5 is clamped to 2 by setValue, and valueChanged then rewrites the field.
    if (!ok || typed == intervalControl->value())
        return;
    intervalControl->setValue(typed);
    apply();
    emit notifier.editingFinished(this);
}

void LinePropertiesControl::on_positionControl_currentIndexChanged(int)
{
    apply();
    emit notifier.editingFinished(this);
}
