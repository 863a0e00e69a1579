#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QToolButton;
class vCanvasLink;

// A compact transform form: alignment buttons, delta and coordinate edits, an anchor and a metrics
// choice. It only follows the selection: the position group is usable from one selected object
// on and the alignment group from two on; the relative-coordinates box sets the X and Y fields
// to 0, the origin of relative coordinates. The transform bar does the actual editing.
//
// THREAD-SAFETY: GUI thread.
class TransformForm : public QWidget
{
    Q_OBJECT

public:
    // A null link stands for the canvas registered with the hub.
    explicit TransformForm(vCanvasLink *canvas = nullptr, QWidget *parent = nullptr);

public slots:
    void _selection_changed();

private slots:
    void on_relativeBox_toggled(bool checked);

private:
    vCanvasLink *link() const;

    vCanvasLink *canvas = nullptr;
    QGroupBox *alignGroup = nullptr;
    QGroupBox *positionGroup = nullptr;
    QCheckBox *relativeBox = nullptr;
    QDoubleSpinBox *coordX = nullptr;
    QDoubleSpinBox *coordY = nullptr;
};
