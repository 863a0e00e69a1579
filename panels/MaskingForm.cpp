/*
 * Links a slider and two buttons to the raster mask brush and to the mask of the selection. The
 * form keeps a handle to the active tool only while that tool is a mask brush, and the slider and
 * mode slots write through this handle. The invert button sends a request through vEnvironment,
 * and its check is read back from the canvas on selection and mask notifications.
 */
#include "panels/MaskingForm.h"

#include "canvas/AbstractToolData.h"
#include "canvas/SelectedMask.h"
#include "canvas/vGLWidget.h"
#include "canvas/MaskToolData.h"
#include "model/vEnvironment.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>

namespace {

bool isMaskBrush(const vAbstractTool &tool)
{
    const MaskToolData *brush = MaskToolData::of(tool);
    // Naming QObject's property() explicitly keeps a property() declared in the tool's own classes
    // from being picked instead.
    return brush &&
           brush->QObject::property("tool_type").toInt() == AbstractToolData::MaskBrushTool;
}

} // namespace

MaskingForm::MaskingForm(vCanvasLink *canvas, QWidget *parent) : QWidget(parent), canvas(canvas)
{
    setObjectName(QStringLiteral("MaskingForm"));
    radiusSlider = new QSlider(Qt::Horizontal, this);
    radiusSlider->setObjectName(QStringLiteral("radiusSlider"));
    radiusSlider->setRange(int(MaskToolData::MinWidth), 200);
    radiusSlider->setValue(5);
    radiusSlider->setToolTip(tr("Brush radius"));
    radiusSlider->hide();
    maskMode = new QPushButton(tr("Paint"), this);
    maskMode->setObjectName(QStringLiteral("maskMode"));
    maskMode->setCheckable(true);
    maskMode->setToolTip(tr("Paint or erase the mask"));
    solidMask = new QPushButton(tr("Invert"), this);
    solidMask->setObjectName(QStringLiteral("solidMask"));
    solidMask->setCheckable(true);
    solidMask->setToolTip(tr("Invert the mask"));
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(radiusSlider, 1);
    layout->addWidget(maskMode);
    layout->addWidget(solidMask);
    QMetaObject::connectSlotsByName(this);
}

void MaskingForm::_tool_selected(vAbstractTool tool)
{
    if (isMaskBrush(tool)) {
        brush = tool;
        radiusSlider->show();
        // The slider keeps its value while other tools are active, and a newly selected brush
        // takes its radius from it.
        MaskToolData::of(brush)->setRadius(radiusSlider->value());
    } else {
        radiusSlider->hide();
        brush = vAbstractTool();
    }
}

void MaskingForm::_selection_changed(vxGraphics, bool)
{
    _mask_changed();
}

// When no mask is found the check stays as it was. setChecked() does not emit clicked(), so
// updating the button cannot request another inversion.
void MaskingForm::_mask_changed()
{
    bool found = false;
    const bool opaque = selectedMaskCornerOpaque(canvas, &found);
    if (found)
        solidMask->setChecked(opaque);
}

// A changed slider value goes on to the brush through on_radiusSlider_valueChanged. Repeating the
// same value emits nothing, which ends the exchange. The slider limits the radius: 250 arrives as
// 200.
void MaskingForm::_mask_tool_radius_changed(int radius)
{
    radiusSlider->setValue(radius);
}

void MaskingForm::on_radiusSlider_valueChanged(int value)
{
    if (MaskToolData *tool = MaskToolData::of(brush))
        tool->setRadius(value);
}

void MaskingForm::on_solidMask_clicked(bool)
{
    emit vEnvironment::instance()->inverseMaskRequest();
}

void MaskingForm::on_maskMode_clicked(bool checked)
{
    if (MaskToolData *tool = MaskToolData::of(brush))
        tool->setMode(checked ? 1 : 2);
}
