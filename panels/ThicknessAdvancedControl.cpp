/*
 * Keeps a thickness bar and two number boxes in step and writes the result to the strokes
 * templates among the control's objects. load() fills the bar from one template and remember()
 * notes what the bar then holds. The bar's valueChanged carries values to the boxes and typed text
 * goes back to the bar, with the guard flag stopping the two paths from answering each other.
 * Templates are written in apply() alone, which runs when an edit ends and first compares the bar
 * with the noted values.
 */
#include "panels/ThicknessAdvancedControl.h"

#include "model/DocumentData.h"
#include "model/GraphicsBaseData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "panels/QuietLayout.h"
#include "panels/ThicknessControl.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QSettings>

#include <cmath>

namespace {

constexpr double DefaultThicknessMax = 2.0;
// Beyond this a typed setting is a mistake, not a thickness.
constexpr double LargestThicknessMax = 1000.0;

QDoubleSpinBox *thicknessBox(QWidget *parent, const char *name)
{
    auto *edit = new QDoubleSpinBox(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumSize(30, 0);
    edit->setMaximumSize(30, 16777215);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    edit->setFont(font);
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edit->setDecimals(3);
    edit->setSingleStep(0.1);
    return edit;
}

// The typed text as a number above 0; false for anything else (an empty text, "-", "1e400").
bool positiveNumber(const QString &text, double &out)
{
    // The default locale goes first, so "0,5" works where a comma marks decimals; text it refuses
    // gets a second try with a decimal point. out may be overwritten even when the result is
    // false.
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    if (!ok) {
        out = text.toDouble(&ok);
        if (!ok)
            return false;
    } else {
        out = value;
    }
    return std::isfinite(out) && out > 0;
}

} // namespace

ThicknessAdvancedControl::ThicknessAdvancedControl(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ThicknessAdvancedControl"));
    setWindowTitle(tr("Form"));
    resize(306, 26);
    setMinimumSize(0, 26);
    setMaximumSize(16777215, 26);

    auto *layout = setQuietLayout<QHBoxLayout>(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    baseEdit = thicknessBox(this, "baseEdit");
    layout->addWidget(baseEdit);
    thicknessControl = new ThicknessControl(this);
    thicknessControl->setObjectName(QStringLiteral("thicknessControl"));
    layout->addWidget(thicknessControl);
    thicknessEdit = thicknessBox(this, "thicknessEdit");
    layout->addWidget(thicknessEdit);

    // Connects the on_baseEdit_ and on_thicknessEdit_ slots by object name, so both boxes must
    // exist and be named by now.
    QMetaObject::connectSlotsByName(this);

    connect(thicknessControl, &ThicknessControl::valueChanged, this,
            &ThicknessAdvancedControl::_control_value_changed);
    connect(thicknessControl, &ThicknessControl::editingFinished, this,
            &ThicknessAdvancedControl::_control_editing_finished);
    connect(thicknessControl, &ThicknessControl::editingStarted, this,
            &ThicknessAdvancedControl::_control_editing_started);
    vEnvironment *hub = vEnvironment::instance();
    connect(hub, &vEnvironment::colorChanged, this, &ThicknessAdvancedControl::_color_changed);
    connect(hub, &vEnvironment::changedTemplate, this, &ThicknessAdvancedControl::_changed_object);
    connect(hub, &vEnvironment::preferencesChanged, this,
            &ThicknessAdvancedControl::_preferences_changed);

    // The maximum has to be set before the values: a bar without one would choose its own from the
    // first thickness. setValues comes last, when ranges and connections are ready, so its
    // valueChanged fills the boxes too.
    const double maximum = configuredMaximum();
    thicknessControl->setMaximum(maximum);
    for (QDoubleSpinBox *edit : {baseEdit, thicknessEdit})
        edit->setRange(0, maximum);
    thicknessControl->setValues(1, 1);
}

double ThicknessAdvancedControl::configuredMaximum()
{
    const QSettings store(QStringLiteral("tessarin_config"), QString());
    bool ok = false;
    // Parsed as text in the C locale: "2.5" is accepted, while "2,5" fails and gives the default.
    const double value =
        store.value(QStringLiteral("thicknessMax"), QStringLiteral("2")).toString().toDouble(&ok);
    // 0, a negative or a missing number would leave the bar an empty range to divide by.
    if (!ok || !std::isfinite(value) || value <= 0 || value > LargestThicknessMax)
        return DefaultThicknessMax;
    return value;
}

void ThicknessAdvancedControl::load(const vxGraphics &object)
{
    const StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
    if (!t)
        return;
    const GraphicsBaseData *node = object.as<GraphicsBaseData>();
    const vxGraphics group = node->parent();
    const bool constant =
        !group.isNull() && PictData::isUniform(StrokesGroupData::sourcePicture(group));
    // The lock goes first, because setValues obeys it: with a uniform picture, base 0.5 and
    // multiplier 1.5 show as 0.5 and 0.5, and a later edit writes the base to both fields.
    thicknessControl->setLocked(constant);
    thicknessEdit->setHidden(constant);
    thicknessControl->setThickerOnLight(t->invert_wdth);
    thicknessControl->setColor(QColor::fromRgba(t->strokeColor()));
    thicknessControl->setValues(t->base_width, t->multiplier);
    remember();
}

// Noted from the bar, not from the template, so that clamping does not count as an edit: a
// multiplier of 3 under a maximum of 2 is noted as 2, and apply() leaves the 3 alone until
// something changes.
void ThicknessAdvancedControl::remember()
{
    appliedBase = thicknessControl->base();
    appliedThickness = thicknessControl->thickness();
    appliedOnLight = thicknessControl->isThickerOnLight();
}

void ThicknessAdvancedControl::apply()
{
    // Read once, so that each template gets the same three numbers even if a write made the bar
    // reload.
    const double base = thicknessControl->base();
    const double thickness = thicknessControl->thickness();
    const bool onLight = thicknessControl->isThickerOnLight();
    if (base == appliedBase && thickness == appliedThickness && onLight == appliedOnLight)
        return;
    remember();
    storeUndoStep(tr("Edit thickess"), 11);
    {
        const PropertiesEditScope scope;
        for (const vxGraphics &object : qAsConst(objects)) {
            StrokesTemplateData *t = StrokesTemplateData::fromHandle(object);
            if (!t)
                continue;
            t->base_width = base;
            t->multiplier = thickness;
            t->invert_wdth = onLight;
            t->invalidate(Invalidation::ThicknessLevel);
        }
    }
    emit notifier.editingFinished(this);
}

void ThicknessAdvancedControl::_control_value_changed(ThicknessControl *bar)
{
    if (guard)
        return;
    // setValue makes a box emit its own valueChanged. Without the guard the bar would get the
    // rounded number back, 1.235 for 1.23456.
    guard = true;
    baseEdit->setValue(bar->base());
    thicknessEdit->setValue(bar->thickness());
    guard = false;
}

void ThicknessAdvancedControl::_control_editing_finished(ThicknessControl *)
{
    // A drag reaches the templates here; until then valueChanged moves only the boxes.
    apply();
}

void ThicknessAdvancedControl::_control_editing_started(ThicknessControl *)
{
    emit notifier.editingStarted(this);
}

void ThicknessAdvancedControl::_color_changed()
{
    if (!objects.isEmpty())
        load(objects.first());
}

void ThicknessAdvancedControl::_changed_object(TGraphicsBase oldObject, TGraphicsBase newObject)
{
    replaceObject(oldObject, newObject);
}

void ThicknessAdvancedControl::on_baseEdit_valueChanged(const QString &text)
{
    double value = 0;
    // 0 is turned away while typing, so the "0" on the way to "0.5" does not pull the bar down;
    // on_baseEdit_editingFinished does accept it.
    if (guard || !positiveNumber(text, value))
        return;
    guard = true;
    thicknessControl->setBase(value);
    guard = false;
}

void ThicknessAdvancedControl::on_thicknessEdit_valueChanged(const QString &text)
{
    double value = 0;
    if (guard || !positiveNumber(text, value))
        return;
    // With the guard up, the bar's answer does not reach the boxes: base 1.5 and a typed thickness
    // of 1 lower the bar's base to 1, but the base box shows it only when editing ends.
    guard = true;
    thicknessControl->setThickness(value);
    guard = false;
}

void ThicknessAdvancedControl::_preferences_changed()
{
    // Without a canvas or a document there is no single-workspace flag to follow.
    const vCanvasLink *link = vEnvironment::instance()->canvasLink();
    if (!link)
        return;
    const vxGraphics document = link->document();
    if (document.isNull())
        return;
    // Holds until the next load(), which sets the lock from the group's picture instead.
    thicknessControl->setLocked(DocumentData::singleWorkspace(document));
}

void ThicknessAdvancedControl::on_baseEdit_editingFinished()
{
    // The guard is down here, so valueChanged brings both boxes in line with the bar before the
    // write.
    thicknessControl->setBase(baseEdit->value());
    apply();
}

void ThicknessAdvancedControl::on_thicknessEdit_editingFinished()
{
    thicknessControl->setThickness(thicknessEdit->value());
    apply();
}
