#include "app/SolvenarOvershadowForm.h"

#include <QGraphicsOpacityEffect>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QtMath>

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

SolvenarOvershadowForm::~SolvenarOvershadowForm() = default;

double SolvenarOvershadowForm::opacity() const
{
    return effect->opacity();
}

void SolvenarOvershadowForm::fadeTo(double target, int durationMs, bool deleteAtEnd)
{
    auto *fade = new QPropertyAnimation(effect, "opacity");
    fade->setStartValue(effect->opacity());
    fade->setEndValue(target);
    fade->setDuration(durationMs);
    if (deleteAtEnd)
        connect(fade, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void SolvenarOvershadowForm::fadeOutAndDelete()
{
    fadeTo(0.0, fadeOutMs, true);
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
    if (!gearStarted)
        return;
    painter.setOpacity(0.5);
    QTransform turn;
    turn.translate(width() / 2, height() / 2);
    turn.rotate(angle);
    painter.setTransform(turn);
    painter.drawImage(QPoint(-(gear.width() / 2), -(gear.height() / 2)), gear);
}
