#pragma once

#include "model/vxGraphics.h"

#include <QWidget>

class QAbstractButton;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class vCanvasLink;

// The edge settings of one strokes template: whether it is an edge, whether its strokes and
// dashes are edged, the dashes' orientation, the global-edge switch and the edge multiplier. It
// edits the canvas's first selected object when that is a strokes template, writing straight into
// the template (not undoable). The host calls _validate_controls when the selection changes.
//
// THREAD-SAFETY: GUI thread; every write holds the document guard, so a running pass is broken
// off before the template changes under it.
class EdgesTmplForm : public QWidget
{
    Q_OBJECT

public:
    // A null canvas gives a form whose controls stay hidden and whose edits do nothing.
    explicit EdgesTmplForm(vCanvasLink *canvas, QWidget *parent = nullptr);

    const vxGraphics &editedTemplate() const { return edited; }

public slots:
    void _validate_controls();

private slots:
    void on_edgeButton_clicked(bool checked);
    void on_ignoreEdgesButton_clicked(bool) {}
    void on_edgedStrokes_clicked(bool checked);
    void on_edgedDashes_clicked(bool checked);
    void on_edgeOrientation_currentIndexChanged(int index);
    void on_edgeGlobal_clicked(bool checked);
    void on_multiplierSpin_valueChanged(double) {}
    void on_multiplierSpin_editingFinished();

private:
    QList<QWidget *> editors() const;
    // Writes through `store` when there is an edited template (store answers whether the value
    // changed), then refreshes the form and asks for a render in every case.
    template <class Store> void edit(Store store);

    vCanvasLink *canvas = nullptr;
    vxGraphics edited;
    QPushButton *edgeButton = nullptr;
    QPushButton *ignoreEdgesButton = nullptr;
    QPushButton *edgedStrokes = nullptr;
    QPushButton *edgedDashes = nullptr;
    QPushButton *edgeGlobal = nullptr;
    QComboBox *edgeOrientation = nullptr;
    QDoubleSpinBox *multiplierSpin = nullptr;
};
