#pragma once

class QWidget;

// The three-piece scale background under the property bars. The bars ask for it here rather than
// naming its class, so that the background widget can be provided by whichever part of the
// program draws it; until a maker is registered a plain, empty widget stands in.
using ScaleBackgroundMaker = QWidget *(*)(QWidget *parent, int scaleStyle);

// scaleStyle 0 is the default look, 1 the rise bar's.
QWidget *makeScaleBackground(QWidget *parent, int scaleStyle);
void setScaleBackgroundMaker(ScaleBackgroundMaker maker);
