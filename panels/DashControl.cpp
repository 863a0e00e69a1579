/*
 * Draws a bar whose handle stands for a value between 0 and a maximum, and pairs it with two
 * number edits. Setters, resizes and drags end in relayout, which turns the stored value into a
 * handle position through barPosition. The bar filters its children's events to paint the strip
 * and follow the handle. Drags reach the edits through valueChanged, while typed numbers go
 * through editFinished into the bar and leave as its editingFinished signal.
 */
#include "panels/DashControl.h"

#include "panels/PropertiesBasics.h"
#include "panels/QuietLayout.h"
#include "panels/ScaleBackground.h"

#include <QDoubleValidator>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Scales value from 0..full to 0..span pixels and cuts the fraction: with span 277, value 100 and
// full 255 give 108.6, so 108.
int barPosition(double value, double span, double full)
{
    // Catches a maximum that is zero, negative, NaN or infinite before it is used as a divisor.
    if (!(full > 0) || !std::isfinite(full))
        return 0;
    const double position = span * value / full;
    // The product can overflow and value itself can be NaN; converting such a result to int would
    // be undefined.
    if (!std::isfinite(position))
        return 0;
    // Setters store values beyond the scale; keep the handle a little way past either end.
    return int(std::clamp(position, -span, 2 * span));
}

namespace {

// Gives the fewest digits that read back as the same double, so editFinished can compare an
// untouched edit with the bar exactly.
QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QLineEdit *lengthEdit(QWidget *parent, const char *name, const QString &toolTip)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumSize(25, 0);
    edit->setMaximumSize(30, 16777215);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    edit->setFont(font);
    edit->setAlignment(Qt::AlignCenter);
    edit->setToolTip(toolTip);
    // Non-negative numbers in plain notation: no exponent, so "1e400" cannot be typed.
    auto *validator = new QDoubleValidator(0, 1e9, 6, edit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    edit->setValidator(validator);
    return edit;
}

// Text that is empty or does not parse counts as 0.
double editNumber(const QLineEdit *edit)
{
    bool ok = false;
    const double value = edit->text().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

} // namespace

DashControl::DashControl(QWidget *parent) : QWidget(parent)
{
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DashControl"));
    setWindowTitle(tr("Form"));
    // Qt holds back the resize event of a hidden widget until it is shown, so relayout does not
    // run before the children below exist.
    resize(295, 18);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setMinimumSize(0, 0);
    setMaximumSize(16777215, 18);

    backWidget = makeScaleBackground(this, 0);
    backWidget->setGeometry(200, 10, 120, 41);
    scaleWidget = new QWidget(this);
    scaleWidget->setObjectName(QStringLiteral("scaleWidget"));
    scaleWidget->setGeometry(70, 10, 120, 31);
    scaleWidget->setStyleSheet(QString());
    // Later siblings lie on top, so the handle is created after the strip to stay visible and
    // reachable by the mouse.
    valueButton = new QFrame(this);
    valueButton->setObjectName(QStringLiteral("valueButton"));
    valueButton->setGeometry(120, 0, 20, 20);
    valueButton->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    valueButton->setMaximumSize(20, 20);
    valueButton->setStyleSheet(handleStyleSheet(QStringLiteral("handler_eb")));
    auto *layout = new QHBoxLayout(valueButton);
    layout->setObjectName(QStringLiteral("horizontalLayout_2"));
    layout->setContentsMargins(3, 2, 3, 2);

    scaleWidget->setAttribute(Qt::WA_Hover);
    valueButton->installEventFilter(this);
    scaleWidget->installEventFilter(this);
    installEventFilter(this);
}

// Stores both numbers unclamped and emits nothing, so values can be loaded without looking like an
// edit.
void DashControl::setValues(double value, double maximum)
{
    currentValue = value;
    maximumValue = maximum;
    relayout();
    update();
}

void DashControl::setColor(const QColor &colour)
{
    barColor = colour;
    // The colour moves nothing, but relayout also schedules the repaint of the strip, which is a
    // separate widget.
    relayout();
    update();
}

void DashControl::setDotted(bool on)
{
    dotted = on;
    relayout();
    update();
}

void DashControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void DashControl::relayout()
{
    const int w = width();
    const int h = height();
    // The floor of 7 keeps span positive in a very narrow bar, so the clamp bounds in barPosition
    // stay in order.
    const double span = std::max(w - 18.0, 7.0);
    valueButton->move(barPosition(currentValue, span, maximumValue), 0);
    scaleWidget->setFixedSize(std::max(w - 8, 0), 4);
    scaleWidget->move(4, 7);
    backWidget->setGeometry(0, 1, w, h - 1);
    scaleWidget->update();
}

void DashControl::paintScale()
{
    QPainter painter(scaleWidget);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    if (dotted) {
        painter.setPen(QPen(Qt::darkGray, 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(barColor);
        painter.setBrush(barColor);
    }
    const int W = scaleWidget->width();
    // relayout fixes the height at 4, so m is 2 and the path is a rectangle from y 0 to 4.
    const int m = scaleWidget->height() / 2;
    if (W <= 0)
        return;
    QPainterPath path;
    path.moveTo(0, m - 2);
    path.lineTo(0, m + 2);
    path.lineTo(W, m + 2);
    path.lineTo(W, m - 2);
    path.lineTo(0, m - 2);
    painter.drawPath(path);
}

bool DashControl::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint && watched == scaleWidget) {
        paintScale();
        // Returning true stops the event, so the strip's own paint handler does not run.
        return true;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove)
        return QWidget::eventFilter(watched, event);
    if (!isEnabled() || watched != valueButton)
        return false;
    const HandleDrag::Outcome outcome = drag.follow(this, event);
    if (outcome != HandleDrag::Apply)
        return outcome == HandleDrag::Consumed;
    // std::clamp needs ordered bounds, so a negative or non-finite maximum becomes 0, and a drag
    // then leaves the value at 0.
    const double top = std::isfinite(maximumValue) ? std::max(maximumValue, 0.0) : 0.0;
    const double start = std::isfinite(currentValue) ? currentValue : 0.0;
    // A step as long as the bar is wide covers the whole maximum: at width 295 and maximum 255, a
    // step of 59 adds 51. A stored value outside the range is pulled back into it.
    currentValue = std::clamp(start + drag.step() * top / std::max(width(), 1), 0.0, top);
    relayout();
    update();
    emit valueChanged(this);
    return false;
}

DashAdvancedControl::DashAdvancedControl(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DashAdvancedControl"));
    setWindowTitle(tr("Form"));
    resize(244, 26);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setMaximumSize(16777215, 26);
    auto *layout = setQuietLayout<QHBoxLayout>(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto column = [layout](const char *name, QWidget *widget) {
        auto *holder = new QVBoxLayout();
        holder->setObjectName(QLatin1String(name));
        holder->setContentsMargins(0, -1, -1, -1);
        holder->addWidget(widget);
        layout->addLayout(holder);
    };
    minEdit = lengthEdit(this, "minEdit", tr("Minimum length"));
    column("verticalLayout", minEdit);
    dashControl = new DashControl(this);
    dashControl->setObjectName(QStringLiteral("dashControl"));
    column("verticalLayout_2", dashControl);
    maxEdit = lengthEdit(this, "maxEdit", tr("Maximum lenght"));
    column("verticalLayout_3", maxEdit);
    layout->setStretch(1, 100);

    // Both edits must exist and carry their names by now, or their on_ slots stay unconnected.
    QMetaObject::connectSlotsByName(this);
    _dash_control_value_changed(dashControl);
    // Slots run in connection order, so the edits already show the new numbers when valueChanged
    // is passed on below.
    connect(dashControl, &DashControl::valueChanged, this,
            &DashAdvancedControl::_dash_control_value_changed);
    connect(dashControl, &DashControl::valueChanged, this, &DashAdvancedControl::valueChanged);
    connect(dashControl, &DashControl::editingFinished, this,
            &DashAdvancedControl::editingFinished);
    connect(dashControl, &DashControl::editingStarted, this, &DashAdvancedControl::editingStarted);
}

void DashAdvancedControl::setValues(double value, double maximum)
{
    dashControl->setValues(value, maximum);
    // DashControl::setValues emits no signal, so the edits are refreshed by hand.
    _dash_control_value_changed(dashControl);
}

void DashAdvancedControl::setColor(const QColor &colour)
{
    dashControl->setColor(colour);
}

void DashAdvancedControl::setDotted(bool on)
{
    dashControl->setDotted(on);
}

void DashAdvancedControl::_dash_control_value_changed(DashControl *bar)
{
    minEdit->setText(shortest(bar->value()));
    maxEdit->setText(shortest(bar->maximum()));
}

void DashAdvancedControl::on_minEdit_editingFinished()
{
    editFinished();
}

void DashAdvancedControl::on_maxEdit_editingFinished()
{
    editFinished();
}

void DashAdvancedControl::editFinished()
{
    const double lo = editNumber(minEdit);
    const double hi = editNumber(maxEdit);
    // A minimum above the maximum is ignored: the bar keeps its old pair and nothing is emitted.
    if (lo > hi)
        return;
    // QLineEdit also reports a finish when it is left unchanged; stopping here keeps that from
    // counting as an edit.
    if (lo == dashControl->value() && hi == dashControl->maximum())
        return;
    dashControl->setValues(lo, hi);
    // The constructor connected this signal to the control's own editingFinished, so emitting it
    // on the bar reaches listeners of both.
    emit dashControl->editingFinished(dashControl);
}
