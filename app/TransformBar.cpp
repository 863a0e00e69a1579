#include "app/TransformBar.h"

TransformBar::TransformBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(32);
}

void TransformBar::setDarkStyle(bool on)
{
    dark = on;
    setStyleSheet(
        dark ? QStringLiteral("QWidget{\n\tbackground-color: #444751;\n\tcolor: #dcdfe9;\n}")
             : QString());
}
