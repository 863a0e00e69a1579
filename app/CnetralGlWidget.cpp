/*
 * Places the canvas beside a strip for its rulers and has the canvas draw them on this widget. The
 * margins and the rulers flag change separately: showRulers sets the margins, and a delayed slot
 * sets the flag that paintEvent reads.
 */
#include "app/CnetralGlWidget.h"

#include "canvas/vGLRuler.h"
#include "canvas/vGLWidget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

CnetralGlWidget::CnetralGlWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CnetralGlWidget"));
    resize(651, 634);
    setWindowTitle(tr("Form"));
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(vGLRuler::Thickness, vGLRuler::Thickness, 0, 0);
    centerWidget = new vGLWidget(this, 0);
    centerWidget->setObjectName(QStringLiteral("centerWidget"));
    horizontalLayout->addWidget(centerWidget);
    centerWidget->addViewOptions(vGLWidget::OverlayOption | vGLWidget::ProgressBarOption);
    // The rulers are painted on this widget, not on the canvas, so a moved view must repaint it
    // too.
    connect(centerWidget, SIGNAL(viewPointChanged()), this, SLOT(repaint()));
}

void CnetralGlWidget::showRulers(bool on)
{
    const int margin = on ? vGLRuler::Thickness : 0;
    horizontalLayout->setContentsMargins(margin, margin, 0, 0);
    QTimer::singleShot(100, this, on ? SLOT(_show_rulers()) : SLOT(_hide_rulers()));
}

void CnetralGlWidget::_show_rulers()
{
    rulers = true;
    repaint();
}

void CnetralGlWidget::_hide_rulers()
{
    rulers = false;
    repaint();
}

void CnetralGlWidget::paintEvent(QPaintEvent *)
{
    if (!rulers)
        return;
    QPainter painter(this);
    // geometry() is in this widget's coordinates, the same ones the painter uses.
    centerWidget->drawRuler(&painter, centerWidget->geometry());
}
