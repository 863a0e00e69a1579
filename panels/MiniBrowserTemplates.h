#pragma once

#include "model/GraphicsBaseData.h"
#include "model/vxGraphics.h"

#include <QFrame>
#include <QList>
#include <QObject>
#include <QPointer>

class PresetsFrame;
class QAbstractButton;
class QPushButton;
class QScrollArea;
class vGLWidget;

// Ties one button of the mini-browser to its object: checking the button selects the object
// alone.
class ButtonHandlerData : public QObject, public GraphicsBaseData
{
    Q_OBJECT

public:
    // The link id under which an object keeps the preset it was made from.
    static constexpr quint32 PresetLink = 17;

    ButtonHandlerData() = default;
    ~ButtonHandlerData() override;

    static vxGraphics linkedPreset(const vxGraphics &object);
    // The button shows the preset's preview icon; its tool tip is the preset's caption.
    void refreshButton();

    QPointer<QAbstractButton> button;
    vxGraphics object;
    bool updating = false;
    vGLWidget *canvas = nullptr;

public slots:
    void _button_checked(bool checked);
};

// The top-level objects of the document's model as a row of large checkable buttons, each with
// the preview icon of its preset; then a button that opens the preset chooser and one that
// deletes the selected objects (undoably). The host connects the hub's model, selection and
// preset signals to the slots.
//
// THREAD-SAFETY: GUI thread.
class MiniBrowserTemplates : public QFrame
{
    Q_OBJECT

public:
    explicit MiniBrowserTemplates(vGLWidget *canvas, QWidget *parent = nullptr);
    ~MiniBrowserTemplates() override;

    bool anyObjectSelected() const;
    vxGraphics selectedPreset() const;
    void refreshPresetButton(const vxGraphics &preset);

    const QList<vxGraphics> &handlerList() const { return handlers; }
    QPushButton *addButton() const { return add; }
    QPushButton *removeButton() const { return remove; }
    PresetsFrame *presetChooser() const { return chooser; }

public slots:
    void _update_model();
    void _add_button_clicked();
    void _remove_button_clicked();
    void _edit_preset_button_clicked();
    void _preset_selected(vPresetTemplate preset);
    void _unselect_all();
    void _selection_changed(vxGraphics, bool);
    void _preset_canceled();
    void _check_selection();
    void _preset_changed(vxGraphics preset);

private:
    QScrollArea *scroll = nullptr;
    vGLWidget *canvas = nullptr;
    QPushButton *add = nullptr;
    QPushButton *remove = nullptr;
    PresetsFrame *chooser = nullptr;
    QList<vxGraphics> handlers;
};
