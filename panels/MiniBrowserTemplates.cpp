/*
 * Shows the document model's children as a row of checkable buttons, followed by buttons to add
 * and remove. _update_model() builds one ButtonHandlerData per child, tying together the button,
 * the object and the canvas. A click selects the object through the canvas, and selection
 * notifications come back through _check_selection(), which sets the checks from the objects' own
 * state. Removing pushes an undo command and rebuilds the row, so buttons and handlers must not be
 * kept across _update_model().
 */
#include "panels/MiniBrowserTemplates.h"

#include "canvas/vGLWidget.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "presets/PresetProperties.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsFrame.h"
#include "project/UndoCommands.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesGroupData.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>

namespace {

// Gives null when the handle holds some other type, so callers test the result before using it.
ButtonHandlerData *handlerOf(const vxGraphics &handle)
{
    return dynamic_cast<ButtonHandlerData *>(handle.data());
}

bool isSelected(const vxGraphics &object)
{
    return object && object->selected;
}

QPushButton *rowButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFixedSize(70, 70);
    button->setIconSize(QSize(45, 45));
    return button;
}

} // namespace

// ButtonHandlerData -----------------------------------------------------------------------------

ButtonHandlerData::~ButtonHandlerData() = default;

// The result is an empty handle when there is no object; callers treat that as having no preset.
vxGraphics ButtonHandlerData::linkedPreset(const vxGraphics &object)
{
    vxGraphics preset;
    if (object)
        object->link(PresetLink, preset);
    return preset;
}

// A missing preview image clears the icon, so an old picture does not stay on the button after its
// preset has changed.
void ButtonHandlerData::refreshButton()
{
    if (!button)
        return;
    const vxGraphics preset = linkedPreset(object);
    const QImage icon = PictData::image(PresetTemplateData::previewIconOf(preset));
    button->setIcon(icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon)));
    button->setToolTip(preset ? GraphicsData::captionOf(preset) : QStringLiteral("null"));
}

// A click replaces the selection: with A selected, clicking B clears A first, then selects B's
// children and B itself. Unchecking B leaves all of them unselected.
void ButtonHandlerData::_button_checked(bool checked)
{
    // While this is set _check_selection() skips this button. Otherwise a notification sent during
    // unselectAll() would find the object unselected and clear the check the user has just made.
    updating = true;
    if (canvas) {
        canvas->unselectAll(true);
        if (StrokesGroupData *group = StrokesGroupData::fromHandle(object))
            group->setChildrenSelected(checked);
        canvas->setSelected(object, checked, true);
    }
    updating = false;
    emit vEnvironment::instance()->updateWorkspace();
}

// MiniBrowserTemplates --------------------------------------------------------------------------

MiniBrowserTemplates::MiniBrowserTemplates(vGLWidget *canvas, QWidget *parent)
    : QFrame(parent), canvas(canvas)
{
    setObjectName(QStringLiteral("MiniBrowserTemplates"));
    scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(96);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // Needs the scroll area made above, which becomes the parent of the button row.
    _update_model();
}

MiniBrowserTemplates::~MiniBrowserTemplates() = default;

bool MiniBrowserTemplates::anyObjectSelected() const
{
    for (const vxGraphics &h : handlers) {
        if (const ButtonHandlerData *handler = handlerOf(h); handler && isSelected(handler->object))
            return true;
    }
    return false;
}

// The first selected object in row order decides, even when several are selected.
vxGraphics MiniBrowserTemplates::selectedPreset() const
{
    for (const vxGraphics &h : handlers) {
        if (const ButtonHandlerData *handler = handlerOf(h); handler && isSelected(handler->object))
            return ButtonHandlerData::linkedPreset(handler->object);
    }
    return vxGraphics();
}

void MiniBrowserTemplates::refreshPresetButton(const vxGraphics &preset)
{
    for (const vxGraphics &h : handlers) {
        ButtonHandlerData *handler = handlerOf(h);
        // The test for an empty preset matters: an empty handle would otherwise compare equal to
        // the missing link of a button without a preset.
        if (handler && preset && ButtonHandlerData::linkedPreset(handler->object) == preset) {
            handler->refreshButton();
            return;
        }
    }
}

// Rebuilds the whole row instead of patching it. Without a model the child list is empty and the
// row holds just the add button and a hidden remove button.
void MiniBrowserTemplates::_update_model()
{
    const vxGraphics document = canvas ? canvas->document() : vxGraphics();
    const vxGraphics model = DocumentData::model(document);
    const GraphicsGroupData *group = model ? groupOf(model) : nullptr;
    const QVector<vxGraphics> children = group ? group->childList() : QVector<vxGraphics>();

    auto *container = new QWidget(scroll);
    container->setObjectName(QStringLiteral("buttonRow"));
    auto *row = new QHBoxLayout(container);
    handlers.clear();
    for (const vxGraphics &child : children) {
        QPushButton *button = rowButton(container);
        button->setCheckable(true);
        row->addWidget(button);
        auto *handler = new ButtonHandlerData;
        handler->button = button;
        handler->object = child;
        handler->canvas = canvas;
        connect(button, &QPushButton::clicked, handler, &ButtonHandlerData::_button_checked);
        handler->refreshButton();
        // The handler is also the QObject that receives the click; the cast picks the base from
        // which the handle is made.
        handlers.append(vxGraphics(static_cast<GraphicsBaseData *>(handler)));
    }
    add = rowButton(container);
    add->setObjectName(QStringLiteral("addButton"));
    const QIcon addIcon(QStringLiteral(":/images/mini_resources/list_add.png"));
    add->setIcon(addIcon);
    // The image is not among the resources of every build: the button still says what it does.
    if (addIcon.availableSizes().isEmpty())
        add->setText(QStringLiteral("+"));
    add->setToolTip(tr("Add strokes"));
    row->addWidget(add);
    remove = rowButton(container);
    remove->setObjectName(QStringLiteral("removeButton"));
    remove->setText(QStringLiteral("-"));
    remove->setToolTip(tr("Remove strokes"));
    row->addWidget(remove);
    row->addItem(new QSpacerItem(50, 0, QSizePolicy::Expanding, QSizePolicy::Expanding));
    // The scroll area deletes its former widget here, and the old buttons with it. add and remove
    // already point into the new row by now.
    scroll->setWidget(container);
    remove->setVisible(anyObjectSelected());
    connect(add, &QPushButton::clicked, this, &MiniBrowserTemplates::_add_button_clicked);
    connect(remove, &QPushButton::clicked, this, &MiniBrowserTemplates::_remove_button_clicked);
}

// The browser stays disabled while the chooser is open; _preset_selected() and _preset_canceled()
// enable it again. The chooser is built on first use and kept for later ones.
void MiniBrowserTemplates::_add_button_clicked()
{
    setEnabled(false);
    if (!chooser) {
        chooser = new PresetsFrame(this, Qt::Popup);
        chooser->loadBuiltInPackages(0);
        connect(chooser, &PresetsFrame::presetSelected, this,
                &MiniBrowserTemplates::_preset_selected);
        connect(chooser, &PresetsFrame::presetCanceled, this,
                &MiniBrowserTemplates::_preset_canceled);
    }
    // Places the chooser directly above the add button: with the button's top at y 600 and a
    // chooser 400 high, the popup starts at 200.
    QPoint at = mapToGlobal(add->mapTo(this, QPoint(0, 0)));
    at.ry() -= chooser->height();
    // Disabling the browser also disables its child widgets, the chooser included. Being a window
    // of its own, the chooser can be enabled while its parent stays disabled.
    chooser->setEnabled(true);
    chooser->move(at);
    emit chooser->requestUnselectItems();
    chooser->show();
}

// Collects the selected objects before anything is deleted, since the rebuild replaces the
// handlers they are read from. It also notes whether one of them had an enabled mask that is not
// transparent, in which case the remaining groups need their masks redone.
void MiniBrowserTemplates::_remove_button_clicked()
{
    QVector<vxGraphics> doomed;
    bool maskedOpaque = false;
    for (const vxGraphics &h : qAsConst(handlers)) {
        const ButtonHandlerData *handler = handlerOf(h);
        if (!handler || !isSelected(handler->object))
            continue;
        doomed.append(handler->object);
        if (const StrokesGroupData *g = StrokesGroupData::fromHandle(handler->object))
            maskedOpaque |= g->mask_enabled && !g->is_transparent;
    }
    // Nothing selected: no empty step in the history.
    if (doomed.isEmpty() || !canvas)
        return;
    const QString text = doomed.size() == 1
                             ? QStringLiteral("delete '%1'").arg(doomed.first()->caption)
                             : QStringLiteral("delete selected");
    canvas->pushUndoCommand(new commDelete(text, GraphicsGroupData::create(doomed), canvas), true);
    // Rebuilt before the loop below, so that the loop walks the handlers of the new row.
    _update_model();
    if (maskedOpaque) {
        {
            // The hold covers only the writes to the groups and is released before startRender is
            // emitted.
            DocumentGuard::Hold hold(DocumentGuard::Edit);
            for (const vxGraphics &h : qAsConst(handlers)) {
                const ButtonHandlerData *handler = handlerOf(h);
                if (StrokesGroupData *g = handler ? StrokesGroupData::fromHandle(handler->object)
                                                  : nullptr) {
                    g->maskDirty = true;
                    g->mask_changed = true;
                    g->invalidate(Invalidation::ContinuityLevel);
                }
            }
        }
        emit vEnvironment::instance()->startRender();
    }
}

// The preset is held by its own handle while the modal dialog runs, so a change of selection
// meanwhile does not change which preset is refreshed. A cancelled dialog refreshes and announces
// nothing.
void MiniBrowserTemplates::_edit_preset_button_clicked()
{
    const vxGraphics preset = selectedPreset();
    if (!preset)
        return;
    auto *dialog = new PresetProperties(preset, this);
    if (dialog->exec() == QDialog::Accepted) {
        refreshPresetButton(preset);
        emit vEnvironment::instance()->presetChanged(preset);
    }
    dialog->deleteLater();
}

void MiniBrowserTemplates::_preset_selected(vPresetTemplate)
{
    // What a picked preset should make is not decided; the browser must not stay disabled.
    if (chooser)
        chooser->hide();
    setEnabled(true);
}

// Clears each group's children as well as the group, the same pair that _button_checked() sets.
void MiniBrowserTemplates::_unselect_all()
{
    for (const vxGraphics &h : qAsConst(handlers)) {
        const ButtonHandlerData *handler = handlerOf(h);
        if (!handler)
            continue;
        if (StrokesGroupData *g = StrokesGroupData::fromHandle(handler->object))
            g->setChildrenSelected(false);
        if (canvas)
            canvas->setSelected(handler->object, false, true);
    }
}

// Ignores its arguments and reads the selection state of all the row's objects again, so one call
// is enough after several changes.
void MiniBrowserTemplates::_selection_changed(vxGraphics, bool)
{
    if (remove)
        remove->setVisible(anyObjectSelected());
    _check_selection();
}

void MiniBrowserTemplates::_preset_canceled()
{
    setEnabled(true);
}

// setChecked() does not emit clicked(), so bringing the buttons in line does not run
// _button_checked() and change the selection again.
void MiniBrowserTemplates::_check_selection()
{
    for (const vxGraphics &h : qAsConst(handlers)) {
        const ButtonHandlerData *handler = handlerOf(h);
        if (handler && !handler->updating && handler->button)
            handler->button->setChecked(isSelected(handler->object));
    }
}

void MiniBrowserTemplates::_preset_changed(vxGraphics preset)
{
    refreshPresetButton(preset);
}
