/*
 * Links two buttons to the mask lasso and to the selected mask. The mode button acts on the lasso
 * handle that _tool_selected() keeps, while the invert button sends its request through the hub.
 * The invert button's check is set from what selectedMaskCornerOpaque() reads, each time the
 * selection or the mask is reported as changed.
 */
#include "canvas/MaskLassoForm.h"

#include "canvas/MaskLassoToolData.h"
#include "canvas/SelectedMask.h"
#include "canvas/vGLWidget.h"
#include "model/vEnvironment.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

bool isLasso(const vAbstractTool &tool)
{
    const MaskLassoToolData *lasso = MaskLassoToolData::of(tool);
    return lasso &&
           lasso->QObject::property("tool_type").toInt() == AbstractToolData::LassoMaskTool;
}

} // namespace

MaskLassoForm::MaskLassoForm(vCanvasLink *canvas, QWidget *parent) : QWidget(parent), canvas(canvas)
{
    setObjectName(QStringLiteral("MaskLassoForm"));
    maskMode = new QPushButton(tr("Solid"), this);
    maskMode->setObjectName(QStringLiteral("maskMode"));
    maskMode->setCheckable(true);
    maskMode->setToolTip(tr("Paint the lasso's region solid or as a hole"));
    solidMask = new QPushButton(tr("Invert"), this);
    solidMask->setObjectName(QStringLiteral("solidMask"));
    solidMask->setCheckable(true);
    solidMask->setToolTip(tr("Invert the mask"));
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(maskMode);
    layout->addWidget(solidMask);
    layout->addStretch(1);
    QMetaObject::connectSlotsByName(this);
}

void MaskLassoForm::_tool_selected(vAbstractTool tool)
{
    // Another tool clears the handle, so a later click on maskMode changes nothing and the old
    // lasso is not kept alive from here.
    lasso = isLasso(tool) ? tool : vAbstractTool();
}

void MaskLassoForm::_selection_changed(vxGraphics, bool)
{
    _mask_changed();
}

void MaskLassoForm::_mask_changed()
{
    bool found = false;
    const bool opaque = selectedMaskCornerOpaque(canvas, &found);
    // setChecked does not emit clicked, so showing the state asks for no inversion. With no mask
    // found the check stays as it was.
    if (found)
        solidMask->setChecked(opaque);
}

void MaskLassoForm::on_solidMask_clicked(bool)
{
    emit vEnvironment::instance()->inverseMaskRequest();
}

void MaskLassoForm::on_maskMode_clicked(bool down)
{
    if (MaskLassoToolData *tool = MaskLassoToolData::of(lasso))
        tool->setMode(down ? 1 : 2);
}
