#pragma once

#include "model/vxGraphics.h"

#include <QColor>
#include <QWidget>

class QColorDialog;
class QSpinBox;
class QToolButton;
class vGLWidget;

// The pencil's options: the colour of the curves it draws and the averaging it gives the
// free-curve templates it makes. Both go to the canvas's active tool while that is a pencil and
// are stored by the pencil for the next start. Showing a selected free-curve template (the hub's
// templateSelected) puts its averaging in the box, so that the pencil then draws into that template
// rather than making a new one beside it.
//
// THREAD-SAFETY: GUI thread.
class PenToolWidget : public QWidget
{
    Q_OBJECT

public:
    // A null canvas stands for the canvas registered with the hub.
    explicit PenToolWidget(vGLWidget *canvas = nullptr, QWidget *parent = nullptr);

    QColor shownColor() const { return color; }

public slots:
    void _color_picker_changed(QColor value);
    void on_averange_valueChanged(int value);
    void _template_selected(TGraphicsBase object);

private slots:
    void on_colorButton_clicked();

private:
    vGLWidget *targetCanvas() const;
    void showColor();

    vGLWidget *canvas = nullptr;
    QColor color = Qt::black;
    QSpinBox *averange = nullptr;
    QToolButton *colorButton = nullptr;
    QColorDialog *picker = nullptr;
};
