#include "app/ToolbarForm.h"

#include "app/FormResources.h"
#include "model/GraphicsBaseData.h"
#include "model/vEnvironment.h"
#include "strokes/PropertyIds.h"

#include <QAction>
#include <QActionGroup>
#include <QSettings>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <iterator>

ToolbarForm::ToolbarForm(QWidget *parent) : QFrame(parent)
{
    initFormResources();
    setupUi(this);
    for (QWidget *hidden :
         QWidgetList{zoomIn, zoomOut, zoomSelected, zoomToOne, wizardButton, go, fillerToolPanel})
        hidden->hide();
    toolGroup = new QActionGroup(this);
    // The stored tolerance is outside input: a value beyond the slider's range would be an
    // undefined conversion to int, and the slider clamps the rest (its change writes the clamped
    // value back).
    const double tolerance = std::isnan(bucketTolerance)
                                 ? 0.0
                                 : std::clamp(bucketTolerance, double(toleranceSlider->minimum()),
                                              double(toleranceSlider->maximum()));
    toleranceSlider->setValue(int(tolerance));
    // The slider writes only a change from its initial 0: a negative or non-number value would
    // otherwise stay in the store and in the tool.
    if (double(toleranceSlider->value()) != bucketTolerance)
        on_toleranceSlider_valueChanged(toleranceSlider->value());
    transformBar->setDarkStyle(true);
}

ToolbarForm::~ToolbarForm() = default;

void ToolbarForm::setAction(int slot, QAction *action)
{
    QToolButton *const buttons[] = {
        toolButton,  penButton,    lassoMaskButton, paintMaskButton,  fillMaskButton,
        rulerButton, wizardButton, addFormButton,   transformButtom,  transformCurveButton,
        nullptr,     zoomIn,       zoomOut,         zoomSelected,     zoomToOne,
        nullptr,     go,           nullptr,         vectorMaskButton,
    };
    if (!action || slot < 0 || slot >= int(std::size(buttons)) || !buttons[slot])
        return;
    bindButton(action, buttons[slot], slot <= 4 ? toolGroup : nullptr);
}

void ToolbarForm::bindButton(QAction *action, QToolButton *button, QActionGroup *group)
{
    if (!action || !button)
        return;
    QAction *mirror = new QAction(button->icon(), action->text(), this);
    mirror->setCheckable(action->isCheckable());
    mirror->setToolTip(action->toolTip());
    // Signal to signal: a click runs the main window's handler with the mirror's new state and
    // leaves the main action's own checked state to that handler.
    connect(mirror, &QAction::triggered, action, &QAction::triggered);
    connect(action, &QAction::changed, this, &ToolbarForm::_action_changed, Qt::UniqueConnection);
    // A fresh mirror would show a disabled tool as enabled until the main action next changes,
    // and a click on it would run the disabled action's handler.
    copyStates(action, mirror);
    button->setDefaultAction(mirror);
    if (group)
        group->addAction(mirror);
    mirrorActions[action] = mirror;
}

void ToolbarForm::copyStates(QAction *action, QAction *mirror)
{
    mirror->setChecked(action->isChecked());
    mirror->setEnabled(action->isEnabled());
}

void ToolbarForm::_action_changed()
{
    for (auto it = mirrorActions.cbegin(); it != mirrorActions.cend(); ++it)
        copyStates(it.key(), it.value());
}

void ToolbarForm::_color_picker_changed(QColor color)
{
    vEnvironment *hub = vEnvironment::instance();
    const vxGraphics strokes = hub->defaultStrokes();
    GraphicsBaseData *group = strokes.as<GraphicsBaseData>();
    if (!group || group->childCount() < 1)
        return;
    const vxGraphics first = group->childAt(0);
    if (GraphicsBaseData *child = first.as<GraphicsBaseData>())
        child->setProperty(PropertyIds::ColorControl, QVariant(uint(color.rgba())));
    emit hub->selectionChanged();
}

void ToolbarForm::on_fillMaskButton_toggled(bool checked)
{
    fillerToolPanel->setVisible(checked);
}

void ToolbarForm::on_toleranceSlider_valueChanged(int value)
{
    if (fillerToolPanel->isVisible() && toleranceSlider->maximum() > 0) {
        const QPoint at(toleranceSlider->width() * value / toleranceSlider->maximum(), 8);
        QToolTip::showText(toleranceSlider->mapToGlobal(at), QString("%1").arg(value));
    }
    QSettings store("tessarin_config", "project_config");
    // Rewriting an equal value would still rewrite (and sync) the whole file at every start.
    bool stored = false;
    if (store.value("bucket_tolerance").toInt(&stored) != value || !stored)
        store.setValue("bucket_tolerance", value);
    bucketTolerance = value;
}

void ToolbarForm::setToolOptions(QWidget *widget)
{
    if (!widget) {
        clearToolOptions();
        return;
    }
    // Handed the widget it already holds, the column keeps it rather than deleting it and then
    // showing a dangling pointer.
    if (widget != toolOptionsWidget) {
        delete toolOptionsWidget;
        toolOptionsWidget = widget;
        horizontalLayout_2->addWidget(widget);
    }
    toolWidget->show();
}

void ToolbarForm::clearToolOptions()
{
    delete toolOptionsWidget;
    toolOptionsWidget = nullptr;
    toolWidget->hide();
}

void ToolbarForm::setTransformBarVisible(bool visible)
{
    transformBar->setVisible(visible);
}

bool ToolbarForm::isTransformBarVisible() const
{
    return !transformBar->isHidden();
}

void ToolbarForm::setZoomButtonsVisible(bool visible)
{
    for (QToolButton *button : {zoomIn, zoomOut, zoomSelected, zoomToOne})
        button->setVisible(visible);
}

bool ToolbarForm::isZoomButtonsVisible() const
{
    return !zoomToOne->isHidden();
}

bool ToolbarForm::storedZoomButtonsVisible()
{
    const QVariant value =
        QSettings("tessarin_config", "project_config").value("show_zoom_toolbar");
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed();
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
           text == QLatin1String("1");
}
