#include "app/SolvenarOvershadowForm.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWindow>
#include <QtMath>

#include <algorithm>

namespace {

// The picture of a hidden QML view, laid over the view's container beneath the cover, which dims
// it as it dims the widgets beside it. It swallows the pointer: a click on the covered panel does
// nothing.
class PanelStandIn : public QWidget
{
public:
    PanelStandIn(const QImage &picture, QWidget *container) : QWidget(container), picture(picture)
    {
        setObjectName(QStringLiteral("coveredPanel"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(container->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        if (!picture.isNull())
            painter.drawImage(rect(), picture);
    }
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            event->accept();
            return true;
        default:
            return QWidget::event(event);
        }
    }

private:
    QImage picture;
};

// The window a container shows, or null. The container keeps it as a child of its own native
// window where it has one, else of the top-level window's, placed over the container.
QWindow *containedWindow(QWidget *container)
{
    const QWindow *own = container->windowHandle();
    const QWindow *top = container->window()->windowHandle();
    const QRect place(container->mapTo(container->window(), QPoint()), container->size());
    const QList<QWindow *> windows = QGuiApplication::allWindows();
    for (QWindow *window : windows) {
        const QWindow *parent = window->parent(QWindow::ExcludeTransients);
        if (!parent)
            continue;
        if (own && parent == own)
            return window;
        if (parent == top && window->geometry() == place)
            return window;
    }
    return nullptr;
}

} // namespace

SolvenarOvershadowForm::SolvenarOvershadowForm(bool showGear, QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SolvenarOvershadowForm"));
    resize(400, 300);
    setStyleSheet(QStringLiteral("QWidget{background-color: #444653;}"));
    setWindowTitle(QCoreApplication::translate("SolvenarOvershadowForm", "Form"));
    // The cover blocks the window beneath it: clicks and keys stop here.
    setFocusPolicy(Qt::StrongFocus);

    // Bound to this form, so a cover deleted within its first second never starts the gear.
    if (showGear)
        QTimer::singleShot(gearDelayMs, this, &SolvenarOvershadowForm::_start_process);

    effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.0);
    setGraphicsEffect(effect);
    fadeTo(shownOpacity, fadeInMs, false);
}

SolvenarOvershadowForm::~SolvenarOvershadowForm()
{
    uncoverPanels();
}

void SolvenarOvershadowForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (covered.isEmpty())
        coverPanels();
}

void SolvenarOvershadowForm::coverPanels()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *container : widgets) {
        if (!container->inherits("QWindowContainer") || !container->isVisible())
            continue;
        QWindow *view = containedWindow(container);
        if (!view || !view->isVisible())
            continue;
        // A view not yet on the screen has nothing to show, and grabbing it before its scene
        // graph exists crashes: the stand-in is then plain.
        QImage picture;
        auto *quick = qobject_cast<QQuickWindow *>(view);
        if (quick && quick->isExposed() && quick->isSceneGraphInitialized())
            picture = quick->grabWindow();
        auto *standIn = new PanelStandIn(picture, container);
        view->hide();
        standIn->show();
        covered.append({view, standIn});
    }
}

void SolvenarOvershadowForm::uncoverPanels()
{
    for (const CoveredPanel &panel : qAsConst(covered)) {
        if (panel.view)
            panel.view->show();
        delete panel.standIn.data();
    }
    covered.clear();
}

void SolvenarOvershadowForm::setMessage(const QString &message, int percent)
{
    text = message;
    progressPercent = percent < 0 ? -1 : std::min(percent, 100);
    update();
}

double SolvenarOvershadowForm::opacity() const
{
    return effect->opacity();
}

void SolvenarOvershadowForm::fadeTo(double target, int durationMs, bool deleteAtEnd)
{
    if (fade)
        fade->stop();
    // Owned by the form: a form deleted mid-fade (a short save, a window closed while the cover
    // fades out) never stops its fade, which would outlive it.
    fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setStartValue(effect->opacity());
    fade->setEndValue(target);
    fade->setDuration(durationMs);
    if (deleteAtEnd)
        connect(fade, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void SolvenarOvershadowForm::fadeOutAndDelete()
{
    // The work is over: from here the cover is only a picture fading away. A click or a key the
    // user gives meanwhile is the window's, and the panels' views come back now (the cover drawn
    // after a project was read, itself never seen, once took the first click on the page).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    if (QWidget *focused = QApplication::focusWidget();
        focused && (focused == this || isAncestorOf(focused)))
        focused->clearFocus();
    uncoverPanels();
    fadeTo(0.0, fadeOutMs, true);
    // The fade's animation advances with the frames of the QML windows, which may draw none for
    // seconds (the cover kept the panels' views hidden till now): the cover goes when its fade
    // should have ended, whether the fade got there or not.
    QTimer::singleShot(fadeOutMs, this, &QObject::deleteLater);
}

void SolvenarOvershadowForm::showDimmedNow()
{
    if (fade && fade->endValue().toDouble() == shownOpacity)
        fade->stop();
    effect->setOpacity(shownOpacity);
}

QRect SolvenarOvershadowForm::coverRect(const QMainWindow *window)
{
    QRect area = window->rect();
    const QStatusBar *bar = window->statusBar();
    if (bar && bar->isVisible())
        area.setBottom(bar->geometry().top() - 1);
    return area;
}

void SolvenarOvershadowForm::_start_process()
{
    connect(&spinTimer, &QTimer::timeout, this, &SolvenarOvershadowForm::_animate,
            Qt::UniqueConnection);
    spinTimer.setInterval(30);
    spinTimer.start();
    gear = drawGear(96);
    gearStarted = true;
    update();
}

void SolvenarOvershadowForm::_animate()
{
    angle += 3.0;
    update();
}

QImage SolvenarOvershadowForm::drawGear(int side)
{
    QImage picture(side, side, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(side / 2.0, side / 2.0);

    const int teeth = 10;
    const double outer = side * 0.48;
    const double inner = side * 0.38;
    QPainterPath wheel;
    for (int i = 0; i < teeth * 4; ++i) {
        const double a = i * M_PI / (teeth * 2);
        const double r = (i % 4 < 2) ? outer : inner;
        const QPointF p(r * qCos(a), r * qSin(a));
        if (i == 0)
            wheel.moveTo(p);
        else
            wheel.lineTo(p);
    }
    wheel.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(0, 0), side * 0.14, side * 0.14);
    painter.fillPath(wheel.subtracted(hole), QColor(0xee, 0xf1, 0xf8));
    return picture;
}

void SolvenarOvershadowForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    if (!text.isEmpty() || progressPercent >= 0) {
        QFont font = painter.font();
        font.setPointSize(14);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const int textTop = height() / 2 + 64;
        const QRect line(0, textTop, width(), metrics.height());
        painter.setPen(QColor(0xee, 0xf1, 0xf8));
        painter.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideMiddle, width() - 40));
        if (progressPercent >= 0) {
            const int barWidth = std::min(320, width() - 40);
            const QRect bar((width() - barWidth) / 2, line.bottom() + 10, barWidth, 8);
            painter.fillRect(bar, QColor(0x2e, 0x30, 0x3a));
            painter.fillRect(QRect(bar.topLeft(), QSize(bar.width() * progressPercent / 100, 8)),
                             QColor(0xa4, 0xcd, 0xfd));
        }
    }
    if (!gearStarted)
        return;
    painter.setOpacity(0.5);
    QTransform turn;
    turn.translate(width() / 2, height() / 2);
    turn.rotate(angle);
    painter.setTransform(turn);
    painter.drawImage(QPoint(-(gear.width() / 2), -(gear.height() / 2)), gear);
}
