#pragma once

#include "ui_ToolbarForm.h"

#include <QColor>
#include <QFrame>
#include <QMap>

class QAction;
class QActionGroup;

// The tool strip docked along the top of the main window: a row of icon buttons for the canvas
// tools and view commands, the fill tool's tolerance slider, the default strokes preview and the
// place of the active tool's options, with the transform bar below. The buttons carry no
// behaviour: each is bound to one of the main window's actions through a mirror action, so a
// click runs the main action's handler and the main action's states show on the button.
class ToolbarForm : public QFrame, public Ui::ToolbarForm
{
    Q_OBJECT

public:
    explicit ToolbarForm(QWidget *parent = nullptr);
    ~ToolbarForm() override;

    // Binds the button of a slot (0 to 18) to a main-window action; slots 0 to 4 are the
    // exclusive tools. A slot without a button (10, 15, 17) or out of range does nothing.
    void setAction(int slot, QAction *action);
    void bindButton(QAction *action, QToolButton *button, QActionGroup *group);

    // The mirror bound for a main action, null when none.
    QAction *mirrorOf(QAction *action) const { return mirrorActions.value(action); }
    QActionGroup *tools() const { return toolGroup; }

    // Takes ownership of the widget and shows it; a null widget clears the area.
    void setToolOptions(QWidget *widget);
    void clearToolOptions();
    QWidget *toolOptions() const { return toolOptionsWidget; }

    // The queries answer whether the caller has shown the part; the form itself may be hidden.
    void setTransformBarVisible(bool visible);
    bool isTransformBarVisible() const;
    void setZoomButtonsVisible(bool visible);
    bool isZoomButtonsVisible() const;
    // "show_zoom_toolbar" of the user-interface store (which falls back to the organisation-wide
    // one, where the Window menu writes it). Only a stored true or "1" shows the buttons: an
    // absent or damaged value reads false, where QVariant would read any other text as true.
    static bool storedZoomButtonsVisible();

public slots:
    void _action_changed();
    void _color_picker_changed(QColor color);
    void on_fillMaskButton_toggled(bool checked);
    void on_toleranceSlider_valueChanged(int value);

private:
    void copyStates(QAction *action, QAction *mirror);

    QWidget *toolOptionsWidget = nullptr;
    QMap<QAction *, QAction *> mirrorActions;
    QActionGroup *toolGroup = nullptr;
};
