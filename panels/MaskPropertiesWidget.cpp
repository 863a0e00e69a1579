/*
 * Copies mask settings between a row of controls and the strokes groups that own the edited
 * templates. load() fills the controls from one template's parent group. The slots that commit an
 * edit go through apply(), which writes the control values to the parent groups of the held
 * objects, stores them in vEnvironment and starts a render. Control signals reach the slots by
 * object name, so a name set in the constructor must match its slot. The combo box also signals
 * when code changes its index, so load() blocks it to keep loading from becoming an edit.
 */
#include "panels/MaskPropertiesWidget.h"

#include "model/vEnvironment.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QToolButton *twoPictureButton(QWidget *parent, const char *name, const char *off, const char *on,
                              const QString &text, const QString &toolTip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setCheckable(true);
    button->setMaximumSize(26, 26);
    QIcon icon;
    icon.addFile(QString::fromLatin1(off), QSize(), QIcon::Normal, QIcon::Off);
    icon.addFile(QString::fromLatin1(on), QSize(), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    button->setText(text);
    button->setToolTip(toolTip);
    return button;
}

QFont maskSmallArial()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

// The clamp keeps a value outside 0..255 on a real entry: 300 gives 11.76, rounds to 12 and ends
// at 10, while -20 rounds to -1 and ends at 0. Entry 3 is written as 76, reads back as 2.98 and
// rounds to 3, "70%".
int opacityIndexOf(int transparency)
{
    // Written as trunc(i * 255 / 10): rounding reads every entry back as itself (127 is "50%"),
    // where truncating would read odd entries one step more opaque.
    return std::clamp(int(std::lround(transparency * 10 / 255.0)), 0, 10);
}

MaskPropertiesWidget::MaskPropertiesWidget(QWidget *parent) : QWidget(parent)
{
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MaskPropertiesWidget"));
    setWindowTitle(tr("Form"));
    resize(300, 30);
    setMaximumSize(300, 54);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout();
    row->setObjectName(QStringLiteral("horizontalLayout_3"));
    row->setSpacing(0);
    outer->addLayout(row);
    const auto column = [row](const char *name, QWidget *widget, bool noLeftMargin) {
        auto *holder = new QVBoxLayout();
        holder->setObjectName(QLatin1String(name));
        if (noLeftMargin)
            holder->setContentsMargins(0, -1, -1, -1);
        holder->addWidget(widget);
        row->addLayout(holder);
    };

    pushpinButton = twoPictureButton(this, "pushpinButton", ":/images/resources/pin_black.png",
                                     ":/images/resources/pin_blue.png", QStringLiteral("..."),
                                     tr("Mask pinned to form"));
    column("verticalLayout", pushpinButton, false);
    toleranceEdit = new QSpinBox(this);
    toleranceEdit->setObjectName(QStringLiteral("toleranceEdit"));
    toleranceEdit->setFixedWidth(30);
    toleranceEdit->setFont(maskSmallArial());
    toleranceEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    toleranceEdit->setRange(0, 25);
    row->addWidget(toleranceEdit);
    toleranceControl = new QSlider(Qt::Horizontal, this);
    toleranceControl->setObjectName(QStringLiteral("toleranceControl"));
    toleranceControl->setMaximumHeight(20);
    toleranceControl->setTickPosition(QSlider::NoTicks);
    toleranceControl->setRange(1, 25);
    toleranceControl->setValue(5);
    column("verticalLayout_3", toleranceControl, true);
    opacityCombo = new QComboBox(this);
    opacityCombo->setObjectName(QStringLiteral("opacityCombo"));
    opacityCombo->setMaximumWidth(60);
    opacityCombo->setFont(maskSmallArial());
    // The entry order is what opacityIndexOf() and apply() compute with: entry i stands for 100 -
    // 10 * i percent, so the entries cannot be reordered without changing both.
    for (int percent = 100; percent >= 0; percent -= 10)
        opacityCombo->addItem(QStringLiteral("%1%").arg(percent));
    opacityCombo->setToolTip(tr("Solid"));
    column("verticalLayout_4", opacityCombo, true);
    isTransparentMask = twoPictureButton(
        this, "isTransparentMask", ":/images/resources/layer_mask.png",
        ":/images/resources/layer_transparent.png", QStringLiteral("O"),
        tr("Transparency to the underlying layers"));
    column("verticalLayout_5", isTransparentMask, false);
    maskSwitcher = twoPictureButton(this, "maskSwitcher", ":/images/resources/control_power.png",
                                    ":/images/resources/control_power_blue.png", QString(),
                                    QString());
    column("verticalLayout_6", maskSwitcher, false);
    // Connected last, because the lookup needs the children and their names to exist, and because
    // filling the combo box and setting the slider above already emit change signals that must not
    // reach the slots.
    QMetaObject::connectSlotsByName(this);
}

// Works from the check states, so it has to run after they change. Opacity needs the mask on and
// the transparent button off; the other controls follow the switch alone.
void MaskPropertiesWidget::enableControls()
{
    const bool on = maskSwitcher->isChecked();
    isTransparentMask->setEnabled(on);
    pushpinButton->setEnabled(on);
    toleranceControl->setEnabled(on);
    toleranceEdit->setEnabled(on);
    opacityCombo->setEnabled(on && !isTransparentMask->isChecked());
}

// An object that is not a strokes template, or whose parent is not a strokes group, leaves the
// controls as they were.
void MaskPropertiesWidget::load(const vxGraphics &object)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
    const StrokesGroupData *group = t ? StrokesGroupData::fromHandle(t->parent()) : nullptr;
    if (!group)
        return;
    {
        // Without the blockers a new combo index would run apply() and record an undo step for
        // merely showing a group. The buttons need none: setChecked() does not emit clicked(), the
        // signal their slots use.
        const QSignalBlocker combo(opacityCombo);
        const QSignalBlocker slider(toleranceControl);
        toleranceControl->setValue(group->tolerance);
        opacityCombo->setCurrentIndex(opacityIndexOf(group->transsparency));
        maskSwitcher->setChecked(group->mask_enabled);
        isTransparentMask->setChecked(group->is_transparent);
        toleranceEdit->setValue(group->tolerance);
        // The blocked slider cannot run its valueChanged slot, so the tool tip is set here by
        // hand.
        toleranceControl->setToolTip(QStringLiteral("%1px").arg(toleranceControl->value()));
        pushpinButton->setChecked(group->joined_mask);
    }
    enableControls();
    // t is not null here, since group could only be found through it.
    vEnvironment::storeDouble(PropertyIds::Interval, t->doubleProperty(PropertyIds::Interval, 1.0));
    vEnvironment::storeDouble(PropertyIds::Middle, t->doubleProperty(PropertyIds::Middle, 0.0));
}

// Every group reached gets all the settings, not just the one the user touched, so groups that
// differed before are equal afterwards. The environment is updated and the render started even
// when no object leads to a group.
void MaskPropertiesWidget::apply()
{
    // The undo step comes before the first write to a group, so that it precedes the change it has
    // to cover.
    storeUndoStep(tr("Edit mask"), 16);
    const int tolerance = toleranceControl->value();
    // A combo box without a current entry reports -1, which is taken as entry 0, "100%".
    const int index = std::max(opacityCombo->currentIndex(), 0);
    const bool enabled = maskSwitcher->isChecked();
    const bool transparent = isTransparentMask->isChecked();
    const bool pinned = pushpinButton->isChecked();
    // Integer division truncates: entry 5 gives 1275 / 10 = 127 and entry 10 gives 255.
    // opacityIndexOf() is the inverse and has to change together with this formula.
    const int transparency = index * 255 / 10;
    {
        // The scope ends before the environment is written and startRender is emitted, so the
        // render request goes out after the group edits are closed.
        const PropertiesEditScope scope;
        // Several templates can share one parent group; the set makes sure each group is written
        // once.
        QSet<const GraphicsData *> written;
        for (const vxGraphics &object : qAsConst(objects)) {
            const StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
            StrokesGroupData *group = t ? StrokesGroupData::fromHandle(t->parent()) : nullptr;
            if (!group || written.contains(group))
                continue;
            written.insert(group);
            if (group->is_transparent != transparent) {
                group->is_transparent = transparent;
                group->maskDirty = true;
                group->invalidate(Invalidation::ContinuityLevel);
            }
            group->transsparency = transparency;
            // Set whether or not a value differs, so each group written here has its mask marked
            // dirty and is invalidated.
            group->maskDirty = true;
            group->invalidate(Invalidation::ContinuityLevel);
            group->tolerance = tolerance;
            group->maskDirty = true;
            group->invalidate(Invalidation::ContinuityLevel);
            group->setJoinedMask(pinned);
            group->setMaskEnabled(enabled);
        }
    }
    // Stored as the 0..255 transparency, not as the percentage shown: "100%" is stored as 0 and
    // "0%" as 255.
    vEnvironment::storeDouble(PropertyIds::MaskOpacity, transparency);
    vEnvironment::storeDouble(PropertyIds::MaskTolerance, tolerance);
    vEnvironment::storeInt(PropertyIds::MaskOn, enabled);
    vEnvironment::storeInt(PropertyIds::MaskIsTrnsparent, transparent);
    emit vEnvironment::instance()->startRender();
}

// The pending flag has to be raised before apply(), because apply() ends by emitting startRender.
// maskChanged and updateWorkspace follow once the groups hold the new values.
void MaskPropertiesWidget::applyAndTell(bool raiseRender)
{
    if (raiseRender)
        vEnvironment::instance()->setRenderAllPending(true);
    apply();
    emit vEnvironment::instance()->maskChanged();
    emit vEnvironment::instance()->updateWorkspace();
}

// apply() reads the check states and values of disabled controls too, so switching the mask off
// still writes the tolerance and opacity shown.
void MaskPropertiesWidget::on_maskSwitcher_clicked(bool)
{
    applyAndTell(true);
    enableControls();
}

void MaskPropertiesWidget::on_isTransparentMask_clicked(bool)
{
    applyAndTell(true);
    enableControls();
}

// Only mirrors the slider in the edit and the tool tip. The groups are written on release, so one
// drag makes one undo step. Setting the edit does not loop back, as only its editingFinished is
// connected.
void MaskPropertiesWidget::on_toleranceControl_valueChanged(int value)
{
    toleranceControl->setToolTip(QStringLiteral("%1px").arg(value));
    toleranceEdit->setValue(value);
}

// The slider decides the final value: the edit accepts 0, but the slider starts at 1, so a typed 0
// becomes 1 and is written back to the edit. The flag is raised here at the start, hence the false
// passed to applyAndTell().
void MaskPropertiesWidget::on_toleranceEdit_editingFinished()
{
    vEnvironment::instance()->setRenderAllPending(true);
    {
        const QSignalBlocker blocker(toleranceControl);
        toleranceControl->setValue(toleranceEdit->text().toInt());
    }
    toleranceControl->setToolTip(QStringLiteral("%1px").arg(toleranceControl->value()));
    toleranceEdit->setValue(toleranceControl->value());
    applyAndTell(false);
}

// Runs on index changes made by code as well as by the user, which is why load() blocks the combo
// box.
void MaskPropertiesWidget::on_opacityCombo_currentIndexChanged(int)
{
    applyAndTell(true);
}

// Emits no maskChanged and leaves the pending flag alone; apply() still starts a render.
void MaskPropertiesWidget::on_pushpinButton_clicked(bool)
{
    apply();
    emit vEnvironment::instance()->updateWorkspace();
}

void MaskPropertiesWidget::on_toleranceControl_sliderReleased()
{
    applyAndTell(false);
}
