#include "panels/ScaleBackground.h"

#include <QWidget>

namespace {
ScaleBackgroundMaker registeredMaker = nullptr;
}

QWidget *makeScaleBackground(QWidget *parent, int scaleStyle)
{
    QWidget *back = registeredMaker ? registeredMaker(parent, scaleStyle) : new QWidget(parent);
    back->setObjectName(QStringLiteral("backWidget"));
    return back;
}

void setScaleBackgroundMaker(ScaleBackgroundMaker maker)
{
    registeredMaker = maker;
}
