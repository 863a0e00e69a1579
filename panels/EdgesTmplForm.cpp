/*
 * Shows and edits the edge settings of the first selected object when it is a strokes template.
 * _validate_controls puts that object in edited and copies its values to the controls; a control's
 * slot hands edit a small function that compares, stores and marks what the change makes stale.
 * edit runs it under the document guard, reads the form again and asks the hub for a workspace
 * update and a render. The marks differ by setting, so a new setting needs its own choice of mark.
 */
#include "panels/EdgesTmplForm.h"

#include "model/DocumentGuard.h"
#include "model/vEnvironment.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesTemplateData.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSignalBlocker>

#include <memory>
#include <vector>

namespace {

QPushButton *checkButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCheckable(true);
    return button;
}

// All three bits of 0x01001100 must be set: an id with only 0x01001000 of them fails. The handle
// must also yield template data, since _validate_controls uses that pointer without a check.
bool isStrokesTemplate(const vxGraphics &object)
{
    return object && (object->classId() & 0x01001100u) == 0x01001100u &&
           StrokesTemplateData::fromHandle(object);
}

} // namespace

EdgesTmplForm::EdgesTmplForm(vCanvasLink *canvas, QWidget *parent)
    : QWidget(parent), canvas(canvas)
{
    setObjectName(QStringLiteral("EdgesTmplForm"));
    edgeButton = checkButton(QStringLiteral("edgeButton"), tr("Edge"), this);
    ignoreEdgesButton = new QPushButton(tr("Ignore edges"), this);
    ignoreEdgesButton->setObjectName(QStringLiteral("ignoreEdgesButton"));
    edgedStrokes = checkButton(QStringLiteral("edgedStrokes"), tr("Edged strokes"), this);
    edgedDashes = checkButton(QStringLiteral("edgedDashes"), tr("Edged dashes"), this);
    edgeGlobal = checkButton(QStringLiteral("edgeGlobal"), tr("Global edge"), this);
    edgeOrientation = new QComboBox(this);
    edgeOrientation->setObjectName(QStringLiteral("edgeOrientation"));
    // The index is the stored "dashes_orientation".
    edgeOrientation->addItems({tr("Orientation 0"), tr("Orientation 1"), tr("Orientation 2")});
    multiplierSpin = new QDoubleSpinBox(this);
    multiplierSpin->setObjectName(QStringLiteral("multiplierSpin"));
    multiplierSpin->setRange(0.0, 100.0);
    multiplierSpin->setDecimals(2);
    multiplierSpin->setSingleStep(0.1);

    auto *layout = new QFormLayout(this);
    layout->addRow(edgeButton, ignoreEdgesButton);
    layout->addRow(edgedStrokes, edgeOrientation);
    layout->addRow(edgedDashes, edgeGlobal);
    layout->addRow(tr("Edge multiplier"), multiplierSpin);
    // Runs after the children are named, since slots are matched by name, and after addItems,
    // whose change of index from -1 to 0 would otherwise call the orientation slot.
    QMetaObject::connectSlotsByName(this);
    _validate_controls();
}

QList<QWidget *> EdgesTmplForm::editors() const
{
    return {edgeButton, edgedStrokes, edgeOrientation, edgedDashes, edgeGlobal, multiplierSpin};
}

void EdgesTmplForm::_validate_controls()
{
    // Dropped first, so that a selection without a strokes template leaves edit nothing to write
    // to.
    edited = vxGraphics();
    // setCurrentIndex sends currentIndexChanged even when called from code; unblocked, it would
    // run edit, which calls this method again. The blockers last until the method returns.
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QWidget *w : editors())
        blockers.push_back(std::make_unique<QSignalBlocker>(w));
    const vxGraphics first = canvas ? canvas->firstSelected() : vxGraphics();
    if (isStrokesTemplate(first)) {
        edited = first;
        const StrokesTemplateData *t = StrokesTemplateData::fromHandle(first);
        for (QWidget *w : editors()) {
            w->setEnabled(true);
            w->setVisible(true);
        }
        // Must follow the loop, which enabled every editor: the orientation can be chosen only
        // while edged strokes are on.
        edgeOrientation->setEnabled(t->edged_strokes);
        edgeButton->setChecked(t->is_edge);
        edgedStrokes->setChecked(t->edged_strokes);
        edgeOrientation->setCurrentIndex(t->dashes_orientation);
        edgedDashes->setChecked(t->edged_dashes);
        edgeGlobal->setChecked(t->edge_global);
        multiplierSpin->setValue(t->edge_mul);
    } else {
        for (QWidget *w : editors()) {
            w->setEnabled(false);
            w->setVisible(false);
        }
    }
}

template <class Store> void EdgesTmplForm::edit(Store store)
{
    if (!edited)
        return;
    {
        // A pass may be reading the template: it breaks off before the value changes.
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        // store returns true only for a real change, so setting an equal value does not mark the
        // template as changed.
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(edited);
        if (t && store(*t))
            t->markChanged();
    }
    // The hold has ended with the block above, before the refresh and the request for a new
    // render.
    _validate_controls();
    vEnvironment *hub = vEnvironment::instance();
    emit hub->updateWorkspace();
    emit hub->startRender();
}

// The button has already toggled when clicked arrives, so checked is the new state. setChecked in
// _validate_controls does not send clicked.
void EdgesTmplForm::on_edgeButton_clicked(bool checked)
{
    edit([checked](StrokesTemplateData &t) {
        if (t.is_edge == checked)
            return false;
        t.is_edge = checked;
        t.invalidate(Invalidation::EverythingLevel);
        return true;
    });
}

void EdgesTmplForm::on_edgedStrokes_clicked(bool checked)
{
    edit([checked](StrokesTemplateData &t) {
        if (t.edged_strokes == checked)
            return false;
        t.edged_strokes = checked;
        t.invalidate(Invalidation::EverythingLevel);
        return true;
    });
}

// Sets continuityDirty alone, where the two slots above invalidate everything.
void EdgesTmplForm::on_edgedDashes_clicked(bool checked)
{
    edit([checked](StrokesTemplateData &t) {
        if (t.edged_dashes == checked)
            return false;
        t.edged_dashes = checked;
        t.continuityDirty = true;
        return true;
    });
}

// The argument is not used, but its int type is part of the signature that ties the slot to the
// signal.
void EdgesTmplForm::on_edgeOrientation_currentIndexChanged(int)
{
    const int index = edgeOrientation->currentIndex();
    edit([index](StrokesTemplateData &t) {
        if (t.dashes_orientation == index)
            return false;
        t.dashes_orientation = index;
        t.baseDirty = true;
        return true;
    });
}

void EdgesTmplForm::on_edgeGlobal_clicked(bool checked)
{
    edit([checked](StrokesTemplateData &t) {
        if (t.edge_global == checked)
            return false;
        t.edge_global = checked;
        t.continuityDirty = true;
        return true;
    });
}

// Writes once the edit ends, not at each keystroke: typing 12.5 does not store 1 and 12 on the
// way.
void EdgesTmplForm::on_multiplierSpin_editingFinished()
{
    const double value = multiplierSpin->value();
    edit([value](StrokesTemplateData &t) {
        if (t.edge_mul == value)
            return false;
        t.edge_mul = value;
        t.continuityDirty = true;
        return true;
    });
}
