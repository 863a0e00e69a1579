/*
 * Edits the line settings of a hidden layer through a column of number boxes and one check box. A
 * selection change runs _selection_changed, which copies values from the layer's three templates
 * into the controls. The end of an edit in a box, or a click on the check box, runs applyAll,
 * which writes the controls back, validates the document and asks for a render. Both look the
 * layer up afresh with findLayer and do nothing when there is none, so no handle is kept between
 * calls.
 */
#include "panels/HiddenParamsForm.h"

#include "meshes/HiddenLayerData.h"
#include "model/GraphicsData.h"
#include "model/vEnvironment.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

namespace {

// The range is set while the box still has Qt's default of 2 decimals and is rounded to them, so a
// bound finer than 0.01 would need setDecimals first. Without keyboard tracking, valueChanged
// waits for the end of typing.
QDoubleSpinBox *doubleBox(QWidget *parent, const char *name, double low, double high, int decimals)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setKeyboardTracking(false);
    return box;
}

QSpinBox *intBox(QWidget *parent, const char *name, int low, int high)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

HiddenParamsForm::HiddenParamsForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HiddenParamsForm"));
    interval = doubleBox(this, "interval", 0.01, 100.0, 2);
    angle = doubleBox(this, "angle", -360.0, 360.0, 1);
    thickness = doubleBox(this, "thickness", 0.0, 100.0, 2);
    convex = doubleBox(this, "convex", -100.0, 100.0, 2);
    thicknessValidation = doubleBox(this, "thicknessValidation", 0.0, 100.0, 2);
    smoothThickness = intBox(this, "smoothThickness", 0, 1000);
    smoothness = intBox(this, "smoothness", 0, 1000);
    blur = intBox(this, "blur", 0, HiddenLayerData::MaxBlur);
    extSwitchedOn = new QCheckBox(tr("Second lines"), this);
    extSwitchedOn->setObjectName(QStringLiteral("extSwitchedOn"));
    extAngle = doubleBox(this, "extAngle", -360.0, 360.0, 1);
    extThickness = doubleBox(this, "extThickness", 0.0, 100.0, 2);
    extThreshold = intBox(this, "extThreshold", 0, 255);
    extTrembling = doubleBox(this, "extTrembling", -100.0, 100.0, 2);
    // _selection_changed does not fill these two from the layer: they start at 5 and 10 and then
    // keep the user's number.
    smoothness->setValue(5);
    blur->setValue(10);

    auto *form = new QFormLayout(this);
    form->addRow(tr("Interval, mm"), interval);
    form->addRow(tr("Angle"), angle);
    form->addRow(tr("Thickness"), thickness);
    form->addRow(tr("Convex"), convex);
    form->addRow(tr("Validation thickness"), thicknessValidation);
    form->addRow(tr("Smooth thickness"), smoothThickness);
    form->addRow(tr("Smoothness"), smoothness);
    form->addRow(tr("Blur"), blur);
    form->addRow(extSwitchedOn);
    form->addRow(tr("Angle"), extAngle);
    form->addRow(tr("Thickness"), extThickness);
    form->addRow(tr("Threshold"), extThreshold);
    form->addRow(tr("Trembling"), extTrembling);

    // editingFinished comes on Enter or when focus leaves a box, and setValue does not send it, so
    // filling the form writes nothing back. There are two loops because a braced list needs one
    // pointer type.
    for (QDoubleSpinBox *box : {interval, angle, thickness, convex, thicknessValidation, extAngle,
                                extThickness, extTrembling})
        connect(box, &QDoubleSpinBox::editingFinished, this, &HiddenParamsForm::applyAll);
    for (QSpinBox *box : {smoothThickness, smoothness, blur, extThreshold})
        connect(box, &QSpinBox::editingFinished, this, &HiddenParamsForm::applyAll);
    connect(extSwitchedOn, &QCheckBox::clicked, this, &HiddenParamsForm::on_extSwitchedOn_clicked);
    connect(vEnvironment::instance(), &vEnvironment::selectionChanged, this,
            &HiddenParamsForm::_selection_changed);
    // Off until a layer whose second lines are visible is read.
    enableExtControls(false);
}

HiddenParamsForm::~HiddenParamsForm() = default;

// A selected hidden layer wins. Otherwise only the model's first child is tried: a layer at index
// 0 is found whatever else is selected, one at index 1 only when it is selected itself. An empty
// handle means no layer.
vxGraphics HiddenParamsForm::findLayer()
{
    const vCanvasLink *link = vEnvironment::instance()->canvasLink();
    if (!link)
        return vxGraphics();
    const vxGraphics selected = link->firstSelected();
    if (HiddenLayerData::of(selected))
        return selected;
    const vxGraphics model = link->model();
    const auto *root = model ? model.as<GraphicsBaseData>() : nullptr;
    if (root && root->childCount() > 0 && HiddenLayerData::of(root->childAt(0)))
        return root->childAt(0);
    return vxGraphics();
}

void HiddenParamsForm::enableExtControls(bool on)
{
    // The casts give the braced list one type, as extThreshold is a QSpinBox and the others are
    // QDoubleSpinBox.
    for (QWidget *control :
         {static_cast<QWidget *>(extAngle), static_cast<QWidget *>(extThickness),
          static_cast<QWidget *>(extThreshold), static_cast<QWidget *>(extTrembling)})
        control->setEnabled(on);
}

void HiddenParamsForm::_selection_changed()
{
    const HiddenLayerData *layer = HiddenLayerData::of(findLayer());
    if (!layer)
        return;
    const auto *t1 = LinearStrokesTemplateData::of(layer->t1());
    const auto *t2 = LinearStrokesTemplateData::of(layer->t2());
    const auto *t3 = LinearStrokesTemplateData::of(layer->t3());
    // All three templates are needed; if one is absent, the controls keep their former values
    // instead of showing a mixture.
    if (!t1 || !t2 || !t3)
        return;
    const QSignalBlocker blockers[] = {QSignalBlocker(interval),
                                       QSignalBlocker(angle),
                                       QSignalBlocker(thickness),
                                       QSignalBlocker(convex),
                                       QSignalBlocker(thicknessValidation),
                                       QSignalBlocker(smoothThickness),
                                       QSignalBlocker(extSwitchedOn),
                                       QSignalBlocker(extAngle),
                                       QSignalBlocker(extThickness),
                                       QSignalBlocker(extThreshold),
                                       QSignalBlocker(extTrembling)};
    // The template holds the interval in points and the box shows millimetres; applyAll multiplies
    // by the same constant on the way back.
    interval->setValue(t1->interval / LinearStrokesTemplateData::PointsPerMm);
    angle->setValue(t1->angle);
    thickness->setValue(t1->multiplier);
    convex->setValue(t1->bsrf_rise);
    // The one value taken from t3; the other main settings come from t1 and the second lines from
    // t2.
    thicknessValidation->setValue(t3->multiplier);
    smoothThickness->setValue(t1->smooth_width);
    extSwitchedOn->setChecked(t2->visible);
    extAngle->setValue(t2->angle);
    extThickness->setValue(t2->multiplier);
    // Shown reversed: an uplimit of 200 appears as 55, and 255 as 0. applyAll passes the shown
    // number to setExtThreshold as it is.
    extThreshold->setValue(255 - t2->uplimit);
    extTrembling->setValue(t2->bsrf_rise);
    // Called directly, since setChecked sends no clicked and so on_extSwitchedOn_clicked does not
    // run.
    enableExtControls(t2->visible);
}

void HiddenParamsForm::on_extSwitchedOn_clicked()
{
    enableExtControls(extSwitchedOn->isChecked());
    applyAll();
}

// Writes all thirteen values whichever control was edited. Losing focus also ends an edit, so this
// can run with nothing changed.
void HiddenParamsForm::applyAll()
{
    const vxGraphics layer = findLayer();
    if (!layer)
        return;
    HiddenLayerData::setInterval(layer, interval->value() * LinearStrokesTemplateData::PointsPerMm);
    HiddenLayerData::setAngle(layer, angle->value());
    HiddenLayerData::setThickness(layer, thickness->value());
    HiddenLayerData::setSmoothThickness(layer, smoothThickness->value());
    HiddenLayerData::setConvex(layer, convex->value());
    HiddenLayerData::setValidationThickness(layer, thicknessValidation->value());
    HiddenLayerData::setSmoothness(layer, smoothness->value());
    HiddenLayerData::setBlur(layer, blur->value());
    HiddenLayerData::setExtSwitchedOn(layer, extSwitchedOn->isChecked());
    HiddenLayerData::setExtAngle(layer, extAngle->value());
    HiddenLayerData::setExtThickness(layer, extThickness->value());
    HiddenLayerData::setExtThreshold(layer, extThreshold->value());
    HiddenLayerData::setExtTrembling(layer, extTrembling->value());

    // Validation comes before the two signals, so that what they set off starts after it. Without
    // a document it is skipped and the signals still go out.
    if (const vCanvasLink *link = vEnvironment::instance()->canvasLink()) {
        if (const vxGraphics document = link->document())
            validateObjects({document});
    }
    emit vEnvironment::instance()->updateWorkspace();
    emit vEnvironment::instance()->startRender();
}
