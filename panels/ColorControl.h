#pragma once

#include "panels/PropertiesBasics.h"

#include <QWidget>

class QComboBox;
class QtColorPicker;

// The widget control of the colour group: black, white or a palette colour for every template
// of one colour control code. Unlike the other controls a colour edit is written directly, with
// no undo step; the hub's colorChanged then tells the bars that paint in the strokes colour to
// reload. GUI thread only.
class ColorControl : public QWidget, public PropertiesBasics
{
    Q_OBJECT

public:
    explicit ColorControl(QWidget *parent = nullptr);

    void load(const vxGraphics &object) override;
    void apply() override;

    QComboBox *colorMode = nullptr;
    QtColorPicker *colorPicker = nullptr;

public slots:
    void on_colorMode_currentIndexChanged(int index);
    void _color_picker_changed(const QColor &colour);
    void _changed_object(TGraphicsBase oldObject, TGraphicsBase newObject);
    void on_colorPicker_clicked();

private:
    void applied();
};
