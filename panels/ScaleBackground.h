#pragma once

class QWidget;

// The three-piece scale background under the property bars, named "backWidget" as the bars'
// layouts expect. scaleStyle 0 is the default look, 1 the rise bar's.
QWidget *makeScaleBackground(QWidget *parent, int scaleStyle);
