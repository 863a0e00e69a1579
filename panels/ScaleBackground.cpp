/*
 * Makes a OneStyleBack child of the given parent, styled and named for lookup.
 */
#include "panels/ScaleBackground.h"

#include "panels/OneStyleBack.h"

QWidget *makeScaleBackground(QWidget *parent, int scaleStyle)
{
    auto *back = new OneStyleBack(parent);
    back->setScaleStyle(scaleStyle);
    back->setObjectName(QStringLiteral("backWidget"));
    return back;
}
