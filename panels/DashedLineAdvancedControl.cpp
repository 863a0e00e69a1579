/*
 * Shows and edits the dash settings of a set of stroke templates. load copies one template into
 * the controls; apply goes the other way and writes the controls into the templates in objects.
 * Finished length or threshold edits and clicks on the switch run apply first and then tell
 * listeners through notifier, while the start of an edit is only passed on. Signals from
 * vEnvironment replace a changed template or reload the controls after a colour change.
 */
#include "panels/DashedLineAdvancedControl.h"

#include "model/vEnvironment.h"
#include "panels/DashControl.h"
#include "panels/QuietLayout.h"
#include "panels/ThresholdControl.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesTemplateData.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

// The button is returned unconnected; its object name is what lets the owner's connectSlotsByName
// find it.
QToolButton *makePowerSwitch(QWidget *parent, const char *objectName)
{
    ensureWidgetControlResources();
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setMaximumSize(20, 20);
    button->setCheckable(true);
    QIcon icon;
    // Off and On follow the checked state, so the picture changes with setChecked as well as with
    // a click.
    icon.addFile(QStringLiteral(":/images/resources/control_power.png"), QSize(), QIcon::Normal,
                 QIcon::Off);
    icon.addFile(QStringLiteral(":/images/resources/control_power_blue.png"), QSize(),
                 QIcon::Normal, QIcon::On);
    button->setIcon(icon);
    return button;
}

DashedLineAdvancedControl::DashedLineAdvancedControl(QWidget *parent) : QWidget(parent)
{
    ensureWidgetControlResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DashedLineAdvancedControl"));
    setWindowTitle(tr("Form"));
    resize(212, 54);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setMaximumSize(16777215, 54);
    setBaseSize(0, 52);

    auto *rows = setQuietLayout<QVBoxLayout>(this);
    rows->setObjectName(QStringLiteral("verticalLayout"));
    rows->setSpacing(0);
    rows->setContentsMargins(0, 0, 0, 0);

    topWidget = new QWidget(this);
    topWidget->setObjectName(QStringLiteral("topWidget"));
    topWidget->setMinimumHeight(26);
    topWidget->setBaseSize(0, 26);
    auto *top = new QHBoxLayout(topWidget);
    top->setObjectName(QStringLiteral("horizontalLayout"));
    top->setSpacing(0);
    top->setContentsMargins(0, 0, 0, 0);
    thresholdControls = new QWidget(topWidget);
    thresholdControls->setObjectName(QStringLiteral("thresholdControls"));
    auto *thresholdRow = new QHBoxLayout(thresholdControls);
    thresholdRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    thresholdRow->setSpacing(2);
    thresholdRow->setContentsMargins(0, 0, 4, 0);
    thresholdControl = new ThresholdAdvancedControl(thresholdControls);
    thresholdControl->setObjectName(QStringLiteral("thresholdControl"));
    thresholdControl->setMinimumHeight(26);
    thresholdRow->addWidget(thresholdControl);
    top->addWidget(thresholdControls);
    // The switch belongs to topWidget and not to thresholdControls, which is disabled while dashes
    // are off; inside it, the switch could not be turned on again.
    switcher = makePowerSwitch(topWidget, "switcher");
    top->addWidget(switcher);
    rows->addWidget(topWidget);

    dashControls = new QWidget(this);
    dashControls->setObjectName(QStringLiteral("dashControls"));
    dashControls->setBaseSize(0, 26);
    auto *dashRow = new QHBoxLayout(dashControls);
    dashRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    dashRow->setSpacing(2);
    dashRow->setContentsMargins(0, 0, 0, 0);
    dashControl = new DashAdvancedControl(dashControls);
    dashControl->setObjectName(QStringLiteral("dashControl"));
    dashControl->setMinimumHeight(26);
    dashRow->addWidget(dashControl);
    spaceControl = new DashAdvancedControl(dashControls);
    spaceControl->setObjectName(QStringLiteral("spaceControl"));
    spaceControl->setMinimumHeight(26);
    dashRow->addWidget(spaceControl);
    rows->addWidget(dashControls);

    // Connects on_switcher_clicked through the button's object name, so it must come after the
    // switch is created. The slots that start with an underscore do not fit that naming pattern
    // and are connected by hand below.
    QMetaObject::connectSlotsByName(this);
    // Dash and gap bars share their slots, since apply reads both anyway. Their valueChanged is
    // left unconnected, so the moves of a drag stay in the controls until it finishes.
    for (DashAdvancedControl *lengths : {dashControl, spaceControl}) {
        connect(lengths, &DashAdvancedControl::editingFinished, this,
                &DashedLineAdvancedControl::_dash_control_editing_finished);
        connect(lengths, &DashAdvancedControl::editingStarted, this,
                &DashedLineAdvancedControl::_dash_control_editing_started);
    }
    connect(thresholdControl, &ThresholdAdvancedControl::editingFinished, this,
            &DashedLineAdvancedControl::_threshold_control_editing_finished);
    connect(thresholdControl, &ThresholdAdvancedControl::editingStarted, this,
            &DashedLineAdvancedControl::_threshold_control_editing_started);
    vEnvironment *hub = vEnvironment::instance();
    connect(hub, &vEnvironment::changedTemplate, this,
            &DashedLineAdvancedControl::_changed_object);
    connect(hub, &vEnvironment::colorChanged, this, &DashedLineAdvancedControl::_color_changed);
}

void DashedLineAdvancedControl::load(const vxGraphics &object)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
    // A handle that yields no stroke template leaves the controls as they were.
    if (!t)
        return;
    const QColor colour = QColor::fromRgba(t->strokeColor());
    // The handle stands for the minimum length and the bar's full scale for the maximum: lengths 5
    // and 20 put the handle about a quarter of the way along.
    dashControl->setValues(t->black_min_constlen, t->black_max_len);
    spaceControl->setValues(t->white_min_const_len, t->white_max_len);
    dashControl->setColor(colour);
    // A dotted bar is painted grey whatever its colour, so the gap bar needs no setColor.
    spaceControl->setDotted(true);
    {
        // Keeps setChecked from emitting toggled during a load. The slot of the switch listens to
        // clicked, which setChecked does not emit, so both groups are enabled or disabled here
        // directly.
        const QSignalBlocker blocker(switcher);
        switcher->setChecked(t->enbl_dotted);
        dashControls->setEnabled(t->enbl_dotted);
        thresholdControls->setEnabled(t->enbl_dotted);
    }
    thresholdControl->setValue(t->white_down_limit);
    thresholdControl->setInverted(t->invert_dotted);
    thresholdControl->setColor(colour);
}

void DashedLineAdvancedControl::apply()
{
    // The undo step is stored before the first write; after the loop the old values would be gone.
    storeUndoStep(tr("Edit dash"), 13);
    const DashControl *dash = dashControl->dashControl;
    const DashControl *gap = spaceControl->dashControl;
    // The controls are read once, before the loop, so every template gets the same values whatever
    // happens to the controls meanwhile.
    const double dashMin = dash->value();
    const double dashMax = dash->maximum();
    const double gapMin = gap->value();
    const double gapMax = gap->maximum();
    const bool on = switcher->isChecked();
    const int threshold = thresholdControl->value();
    const bool inverted = thresholdControl->isInverted();
    // Lives until the function returns and so spans every write and invalidate call below.
    const PropertiesEditScope scope;
    for (const vxGraphics &object : qAsConst(objects)) {
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
        if (!t)
            continue;
        t->black_min_constlen = dashMin;
        t->black_max_len = dashMax;
        t->white_min_const_len = gapMin;
        t->white_max_len = gapMax;
        if (t->enbl_dotted != on)
            t->enbl_dotted = on;
        t->white_down_limit = threshold;
        t->invert_dotted = inverted;
        // Dashes are cut in the continuity pass: it and everything after it are redone.
        t->invalidate(Invalidation::ContinuityLevel);
    }
}

void DashedLineAdvancedControl::_dash_control_editing_finished(DashControl *)
{
    // The templates are written before the signal goes out, so listeners that read them find the
    // new values.
    apply();
    emit notifier.editingFinished(this);
}

void DashedLineAdvancedControl::_dash_control_editing_started(DashControl *)
{
    // Nothing is written to the templates or stored for undo yet; both wait for the finish.
    emit notifier.editingStarted(this);
}

void DashedLineAdvancedControl::_threshold_control_editing_finished(ThresholdControl *)
{
    apply();
    emit notifier.editingFinished(this);
}

void DashedLineAdvancedControl::_threshold_control_editing_started(ThresholdControl *)
{
    emit notifier.editingStarted(this);
}

void DashedLineAdvancedControl::_changed_object(TGraphicsBase oldObject, TGraphicsBase newObject)
{
    replaceObject(oldObject, newObject);
}

void DashedLineAdvancedControl::_color_changed()
{
    // With several templates the controls show the first one. load reads all its dash settings
    // again, not only the colour.
    if (!objects.isEmpty())
        load(objects.first());
}

// Qt has already changed the button's state when clicked arrives, so apply reads the new one from
// it. Lengths and threshold are written when switching off too, so they are still there when
// dashes are switched on again.
void DashedLineAdvancedControl::on_switcher_clicked(bool checked)
{
    dashControls->setEnabled(checked);
    thresholdControls->setEnabled(checked);
    apply();
    emit notifier.editingFinished(this);
}
