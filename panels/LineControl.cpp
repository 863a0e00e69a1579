/*
 * Draws a strip with two draggable handles and keeps their values ordered as 0 <= down <= up <=
 * 255. The value setters clamp and then go through changed(), which moves the handles, repaints
 * and emits valueChanged, whether the call came from code or from a drag. The handles and the
 * strip are plain frames, so their mouse events, and the strip's painting, are handled in the
 * event filter of this widget.
 */
#include "panels/LineControl.h"

#include "panels/PropertiesBasics.h"
#include "panels/ScaleBackground.h"

#include <QFrame>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

LineControl::LineControl(QWidget *parent) : QWidget(parent)
{
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LineControl"));
    setWindowTitle(tr("Form"));
    resize(400, 26);
    setMaximumSize(16777215, 26);

    backWidget = makeScaleBackground(this, 0);
    backWidget->setGeometry(230, 0, 120, 80);

    scaleWidget = new QFrame(this);
    scaleWidget->setObjectName(QStringLiteral("scaleWidget"));
    scaleWidget->setGeometry(60, 0, 120, 21);
    scaleWidget->setStyleSheet(QStringLiteral(
        "QFrame {\n    background-color: rgba(32, 255, 8, 95);\n    margin-bottom: 3px;\n    "
        "border-style: outset;\n    border-width: 1px;\n    border-radius: 2px;\n    border-color: "
        "beige;\n}\nQWidget:hover{\n    background-color: rgba(32, 8, 255, 95);\n}"));

    // A handle is a bare frame moved by hand: a layout of its own would lay out nothing and only
    // queue layout requests at every show, which a page of many bars pays for.
    const auto makeHandle = [this](const char *name, int x) {
        auto *handle = new QFrame(this);
        handle->setObjectName(QLatin1String(name));
        handle->setGeometry(x, 0, 11, 20);
        handle->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        handle->setMinimumSize(8, 0);
        handle->setMaximumSize(11, 20);
        handle->setStyleSheet(handleStyleSheet(QStringLiteral("handler_a")));
        return handle;
    };
    upButton = makeHandle("upButton", 90);
    downButton = makeHandle("downButton", 190);
    downButton->setToolTip(tr("Up threshold"));

    upButton->installEventFilter(this);
    downButton->installEventFilter(this);
    scaleWidget->installEventFilter(this);
    scaleWidget->setAttribute(Qt::WA_Hover);
}

void LineControl::setUpValue(int value)
{
    // The other handle is the barrier: with down at 28, a value of 10 gives 28.
    up = std::max(std::min(double(value), maximum), down);
    changed();
}

void LineControl::setDownValue(int value)
{
    down = std::min(std::max(double(value), minimum), up);
    changed();
}

void LineControl::setValues(int upValue, int downValue)
{
    // Clamps up to the full range first and then down to the new up. Going from 128/28 to 20/5
    // through the single setters, up first, would stop it at the old down, 28. Listeners also get
    // one valueChanged instead of two.
    up = std::clamp(double(upValue), 0.0, maximum);
    down = std::min(std::max(double(downValue), minimum), up);
    changed();
}

void LineControl::changed()
{
    relayout();
    update();
    scaleWidget->update();
    emit valueChanged(this);
}

// Emits nothing, so load can call it quietly; the click in eventFilter sends the signals itself.
void LineControl::setBreakOnDark(bool on)
{
    breakOnDark = on;
    if (on) {
        scaleWidget->setStyleSheet(lightToDarkScaleStyle());
        scaleWidget->setToolTip(tr("Break line on dark"));
    } else {
        scaleWidget->setStyleSheet(darkToLightScaleStyle());
        scaleWidget->setToolTip(tr("Break line on light"));
    }
}

void LineControl::setColor(const QColor &colour)
{
    barColor = colour;
    scaleWidget->update();
}

void LineControl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void LineControl::relayout()
{
    const int w = width();
    const int h = height();
    // A handle is 11 wide, so its left edge travels over the width less 11; the floor of 7 keeps
    // the span positive in a very narrow bar. At width 266 the span is 255 and the value 128 puts
    // the handle at x 128.
    const double span = std::max(w - 11.0, 7.0);
    upButton->move(int(span * up / range), 3);
    downButton->move(int(span * down / range), 3);
    scaleWidget->setFixedSize(int(span), 4);
    // The offset of 5 is half a handle, which puts the ends of the strip under the handles'
    // middles at 0 and 255.
    scaleWidget->move(5, int((h - 4) * 0.5));
    const double top = (h - 16) * 0.5;
    backWidget->setGeometry(0, int(top), w, int(h - top));
}

void LineControl::paintScale()
{
    QPainter painter(scaleWidget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(barColor);
    painter.setBrush(barColor);
    const double w = scaleWidget->width();
    const int m = scaleWidget->height() / 2;
    // Uses the same proportion as relayout, over the strip's own width, so the line ends under the
    // middles of the two handles.
    const double a = w * up / range;
    const double b = w * down / range;
    QPainterPath path;
    path.moveTo(a, m - 1);
    path.lineTo(a, m + 1);
    path.lineTo(b, m + 1);
    path.lineTo(b, m - 1);
    path.lineTo(a, m - 1);
    painter.drawPath(path);
}

bool LineControl::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Painting on the strip is possible only during its own paint event. Returning true keeps the
    // frame's paintEvent from running afterwards.
    if (type == QEvent::Paint && watched == scaleWidget) {
        paintScale();
        return true;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseMove)
        return QWidget::eventFilter(watched, event);

    // A release on the strip swaps the side unless a handle is being dragged. Both signals follow,
    // so the owner treats the swap as a complete edit.
    if (watched == scaleWidget && type == QEvent::MouseButtonRelease && !drag.dragging()) {
        setBreakOnDark(!breakOnDark);
        emit valueChanged(this);
        emit editingFinished(this);
        return true;
    }
    if (watched != upButton && watched != downButton)
        return QWidget::eventFilter(watched, event);

    // Moves reach a handle while a button is held on it; one that was not pressed here has no
    // press point to measure from.
    const HandleDrag::Outcome outcome = drag.follow(this, event);
    if (outcome != HandleDrag::Apply)
        return outcome == HandleDrag::Consumed;
    // Converts pixels to units: a step of 30 in a bar 300 wide is 25.5, so up goes from 128 to 153
    // after the cut to a whole number. The lower bound of 1 avoids a division by zero.
    const double delta = drag.step() * 255.0 / std::max(width(), 1);
    if (watched == upButton)
        setUpValue(int(delta + up));
    else
        setDownValue(int(delta + down));
    // False lets the handle see the event too.
    return false;
}
