#pragma once

#include "panels/PropertiesBasics.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>

class QComboBox;
class QFormLayout;

// Ties a combo box to an integer parameter of one template: a choice writes that template only,
// without an undo step, and 100 ms later asks the panels to rebuild. GUI thread only.
class ComboPropertyPerformer : public QObject
{
    Q_OBJECT

public:
    ComboPropertyPerformer(uint id, const vxGraphics &tmpl, QComboBox *combo);

signals:
    void editingFinished(uint id, QWidget *editor);

public slots:
    void propertyChanged(int index);
    void halftoneItemsChanged();

private:
    uint id;
    vxGraphics tmpl;
    QComboBox *combo;
};

// "Edit": opens a plug-in template's own editor in a dock. GUI thread only.
class EditorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit EditorButton(const vxGraphics &tmpl);

private slots:
    void _pressed();

private:
    vxGraphics tmpl;
};

// The widget control of the template parameters: a button with the kind's icon that opens the
// kind chooser, and one row per parameter the template lists, its editor chosen by the id. The
// number and check boxes write every template of the control (one undo step "Edit <title>" per
// change); the combo boxes write the first template only. GUI thread only.
class TemplatesParamsWidget : public QFrame, public PropertiesBasics
{
    Q_OBJECT

public:
    explicit TemplatesParamsWidget(QWidget *parent = nullptr);

    void load(const vxGraphics &object) override;
    void apply() override {}

    // The editor of a parameter row, null for an id without one.
    QWidget *editorFor(uint id) const;
    QWidget *popup() const { return chooser; }

    QFormLayout *formLayout = nullptr;
    QWidget *widget = nullptr;
    QPushButton *templateTypeButton = nullptr;

public slots:
    void _template_selected(uint kind);
    void _double_property_changed(uint id, double value);
    void _bool_property_changed(uint id, bool value);
    void _editing_started(QWidget *editor);
    void _editing_finished(uint id, QWidget *editor);
    void on_templateTypeButton_clicked();

private:
    QWidget *makeEditor(uint id, const vxGraphics &object);

    QPointer<QWidget> chooser;
};

// Where the kind chooser's rectangle goes inside the available area: moved, never resized, so
// that it keeps 10 pixels inside each edge it would cross.
QRect placeInside(QRect rect, const QRect &available);
