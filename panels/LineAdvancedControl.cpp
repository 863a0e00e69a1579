/*
 * Shows two break limits as a draggable bar between two number fields, with a box for the break
 * style beside them. The bar and fields work in darkness, 255 minus the stored brightness, and
 * both load and apply convert between the two. Moving the bar updates just the fields; a finished
 * drag, a typed limit or a new style goes through apply, which writes to all the edited templates,
 * and is then announced through the notifier. Loading sends no edit back, because the bar's
 * valueChanged reaches only the fields and the box's signals are blocked.
 */
#include "panels/LineAdvancedControl.h"

#include "model/vEnvironment.h"
#include "panels/DeferredIconComboBox.h"
#include "panels/LineControl.h"
#include "panels/QuietLayout.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesTemplateData.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The range makes the field itself hold typed numbers to 0..255. The name must match the
// on_..._editingFinished slot that connectSlotsByName looks for.
QSpinBox *limitEdit(QWidget *parent, const char *name)
{
    auto *edit = new QSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaximumWidth(30);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    edit->setFont(font);
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setRange(0, 255);
    return edit;
}

// A limit read from a file may lie anywhere in the int range; 255 minus it must not overflow.
int storedLimit(int value)
{
    // A stored 300 becomes 255 and is shown as darkness 0; a stored -5 becomes 0 and is shown as
    // 255.
    return std::clamp(value, 0, 255);
}

} // namespace

LineAdvancedControl::LineAdvancedControl(QWidget *parent) : QWidget(parent)
{
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LineAdvancedControl"));
    setWindowTitle(tr("Form"));
    resize(276, 28);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setMaximumSize(16777215, 28);

    auto *layout = setQuietLayout<QHBoxLayout>(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);

    downEdit = limitEdit(this, "downEdit");
    downEdit->setValue(255);
    layout->addWidget(downEdit);

    auto *barLayout = new QVBoxLayout();
    barLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    barLayout->setContentsMargins(0, -1, -1, -1);
    lineControl = new LineControl(this);
    lineControl->setObjectName(QStringLiteral("lineControl"));
    lineControl->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    lineControl->setMinimumHeight(26);
    barLayout->addWidget(lineControl);
    layout->addLayout(barLayout);

    upEdit = limitEdit(this, "upEdit");
    layout->addWidget(upEdit);

    auto *boxLayout = new QVBoxLayout();
    boxLayout->setObjectName(QStringLiteral("verticalLayout_4"));
    boxLayout->setContentsMargins(0, -1, -1, -1);
    // Kept in a local of its own type as well, because setShownIconSize is called on
    // DeferredIconComboBox while the member is a plain QComboBox.
    auto *styleBox = new DeferredIconComboBox(this);
    breakStyleBox = styleBox;
    breakStyleBox->setObjectName(QStringLiteral("breakStyleBox"));
    // The row is the stored style: rows 0 and 1 are null_in_cut 0 and 1. Row 2, "---", stands for
    // a value outside these, so the order must not change.
    breakStyleBox->addItem(
        widgetControlIcon(QStringLiteral(":/images/resources/curv_hard_break.png")), QString());
    breakStyleBox->addItem(
        widgetControlIcon(QStringLiteral(":/images/resources/curv_loss_null.png")), QString());
    breakStyleBox->addItem(QStringLiteral("---"));
    breakStyleBox->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    breakStyleBox->setMaximumSize(65, 26);
    styleBox->setShownIconSize(QSize(26, 16));
    breakStyleBox->setFrame(true);
    boxLayout->addWidget(breakStyleBox);
    layout->addLayout(boxLayout);
    layout->setStretch(1, 100);

    // Comes after the box is filled: adding the first item changes the current index, which would
    // otherwise already call apply.
    QMetaObject::connectSlotsByName(this);

    // Copies the bar's starting values, 28 and 128, by hand, since valueChanged is not connected
    // yet.
    downEdit->setValue(int(lineControl->downValue()));
    upEdit->setValue(int(lineControl->upValue()));

    connect(lineControl, &LineControl::valueChanged, this,
            &LineAdvancedControl::_line_control_value_changed);
    connect(lineControl, &LineControl::editingFinished, this,
            &LineAdvancedControl::_line_control_editing_finished);
    connect(lineControl, &LineControl::editingStarted, this,
            &LineAdvancedControl::_line_control_editing_started);
    vEnvironment *hub = vEnvironment::instance();
    connect(hub, &vEnvironment::changedTemplate, this, &LineAdvancedControl::_changed_object);
    connect(hub, &vEnvironment::colorChanged, this, &LineAdvancedControl::_color_changed);
}

void LineAdvancedControl::load(const vxGraphics &object)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
    if (!t)
        return;
    lineControl->setBreakOnDark(t->invert_cont);
    lineControl->setColor(QColor::fromRgba(t->strokeColor()));
    // A stored uplimit of 55 is shown as 200 and a downlimit of 200 as 55. setValues emits
    // valueChanged, which fills both number fields.
    lineControl->setValues(255 - storedLimit(t->uplimit), 255 - storedLimit(t->downlimit));

    const QSignalBlocker blocker(breakStyleBox);
    // The unsigned cast turns -1 into a huge number, so one comparison catches negative values as
    // well as those above 1.
    if (quint32(t->null_in_cut) > 1) {
        // A kind without break styles (-1) or a style this box does not know.
        if (breakStyleBox->count() < 3)
            breakStyleBox->addItem(QStringLiteral("---"));
        breakStyleBox->setEnabled(false);
        breakStyleBox->setCurrentIndex(2);
    } else {
        breakStyleBox->setEnabled(true);
        breakStyleBox->setCurrentIndex(t->null_in_cut);
        // Removed after the current row has moved to 0 or 1, so the removal does not shift the
        // selection. The branch above adds the row again when it is needed.
        if (breakStyleBox->count() > 2)
            breakStyleBox->removeItem(2);
    }
}

void LineAdvancedControl::apply()
{
    // Comes before the first write, so that the undo step can hold the state before the edit.
    storeUndoStep(tr("Edit break"), 10);
    const int up = int(lineControl->upValue());
    const int down = int(lineControl->downValue());
    const bool onDark = lineControl->isBreakOnDark();
    // The box shows "---" for a style it does not know; such a style is left as it is.
    const bool styleShown = breakStyleBox->isEnabled();
    const int style = breakStyleBox->currentIndex();
    const PropertiesEditScope scope;
    for (const vxGraphics &object : qAsConst(objects)) {
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
        if (!t)
            continue;
        // The reverse of load: 200 on the bar is stored as 55. Both limits and the side go to
        // every template, even if just the style was changed, so templates that differed end up
        // alike.
        t->setContinuityLimits(255 - up, 255 - down);
        t->invert_cont = onDark;
        if (styleShown && t->null_in_cut != -1) {
            t->null_in_cut = style;
            t->invalidate(Invalidation::ContinuityLevel);
        }
    }
}

void LineAdvancedControl::_line_control_value_changed(LineControl *bar)
{
    // setValue does not emit editingFinished, so following a drag here starts no edit of its own.
    downEdit->setValue(int(bar->downValue()));
    upEdit->setValue(int(bar->upValue()));
}

void LineAdvancedControl::_line_control_editing_finished(LineControl *)
{
    apply();
    emit notifier.editingFinished(this);
}

void LineAdvancedControl::_line_control_editing_started(LineControl *)
{
    emit notifier.editingStarted(this);
}

void LineAdvancedControl::_changed_object(TGraphicsBase oldObject, TGraphicsBase newObject)
{
    replaceObject(oldObject, newObject);
}

void LineAdvancedControl::_color_changed()
{
    // Reloads all the shown values from the first template, not the colour alone.
    if (!objects.isEmpty())
        load(objects.first());
}

void LineAdvancedControl::on_downEdit_editingFinished()
{
    const int typed = downEdit->value();
    // A spin box also emits editingFinished when it merely loses focus; without this test that
    // would store an undo step for no change.
    if (typed == int(lineControl->downValue()))
        return;
    // The bar limits the value to the upper one: 200 typed while up is 128 becomes 128, and
    // valueChanged writes 128 back into the field before apply reads the bar.
    lineControl->setDownValue(typed);
    apply();
    emit notifier.editingFinished(this);
}

void LineAdvancedControl::on_upEdit_editingFinished()
{
    const int typed = upEdit->value();
    if (typed == int(lineControl->upValue()))
        return;
    // Limited from the other side: 10 typed while down is 28 becomes 28.
    lineControl->setUpValue(typed);
    apply();
    emit notifier.editingFinished(this);
}

void LineAdvancedControl::on_breakStyleBox_currentIndexChanged(int)
{
    apply();
    emit notifier.editingFinished(this);
}
