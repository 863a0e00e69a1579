/*
 * Keeps width, height and resolution consistent while one of them is edited. The rules compute
 * from stored references, not from the previous field values, so rounding does not build up from
 * edit to edit. While a value-change rule writes other fields, the updating flag stops their
 * signals from starting further rules. When an edit is finished, the result goes out in two
 * signals, one bare and one with a filled record.
 */
#include "presets/ProjectParams.h"

#include "ui_ProjectParams.h"

#include <cmath>

namespace {

// The lowest resolution a rule may set; below it the resolution stays as it is.
constexpr double minimumRuleDpi = 72.0;

} // namespace

ProjectParams::ProjectParams(QWidget *parent) : QWidget(parent), ui(new Ui::ProjectParamsForm)
{
    ui->setupUi(this);
    // A rule that runs before the wizard fills the form keeps the pixel count of what the fields
    // show, rather than dividing by references that mean nothing.
    takeFieldsAsReferences();
}

ProjectParams::~ProjectParams()
{
    delete ui;
}

int ProjectParams::readParams(VeilmarkProjectData &data) const
{
    data.width = ui->widthEdit->value();
    data.height = ui->heightEdit->value();
    data.dpi = ui->resolutionDPI->value();
    return data.dpi;
}

void ProjectParams::setParams(const QSizeF &size, int dpi, bool keep)
{
    keepAspect = keep;
    // The references go in first, because setting a field below can run the rules, which read
    // them.
    referenceWidth = size.width();
    referenceHeight = size.height();
    referenceDpi = dpi;
    ui->widthEdit->setValue(size.width());
    ui->heightEdit->setValue(size.height());
    ui->resolutionDPI->setValue(dpi);
}

void ProjectParams::setResampleChecked(bool checked)
{
    // setChecked does not emit clicked, so on_resample_clicked does not run here.
    ui->resample->setChecked(checked);
}

void ProjectParams::setResolutionEnabled(bool enabled)
{
    ui->resolutionDPI->setEnabled(enabled);
    ui->resample->setEnabled(enabled);
}

void ProjectParams::takeFieldsAsReferences()
{
    referenceWidth = ui->widthEdit->value();
    referenceHeight = ui->heightEdit->value();
    referenceDpi = ui->resolutionDPI->value();
}

void ProjectParams::resampleFromSide(double referenceSide, double side)
{
    if (!ui->resample->isChecked())
        return;
    // A reference side of 200 at 300 dpi shortened to 100 gives 600 dpi; stretched to 1000 it
    // gives 60, which is below the limit and is dropped.
    const double dpi = referenceSide * referenceDpi / side;
    // Also false for a NaN or an infinity from references of zero.
    if (std::isfinite(dpi) && dpi >= minimumRuleDpi)
        ui->resolutionDPI->setValue(int(std::min(dpi, double(ui->resolutionDPI->maximum()))));
}

void ProjectParams::sideChanged(double side, double referenceSide, double referenceOther,
                                QDoubleSpinBox *other)
{
    if (updating)
        return;
    updating = true;
    if (keepAspect && side > 0 && referenceSide > 0)
        other->setValue(side * referenceOther / referenceSide);
    resampleFromSide(referenceSide, side);
    updating = false;
}

void ProjectParams::on_widthEdit_valueChanged(double width)
{
    sideChanged(width, referenceWidth, referenceHeight, ui->heightEdit);
}

void ProjectParams::on_heightEdit_valueChanged(double height)
{
    sideChanged(height, referenceHeight, referenceWidth, ui->widthEdit);
}

void ProjectParams::on_resolutionDPI_valueChanged(int)
{
    updateSizeFromResolution();
}

// When one change arrives through both overloads, the second run starts from the same references
// and gets the same size.
void ProjectParams::on_resolutionDPI_valueChanged(const QString &)
{
    updateSizeFromResolution();
}

void ProjectParams::updateSizeFromResolution()
{
    if (updating)
        return;
    updating = true;
    if (ui->resample->isChecked() && referenceDpi > 0) {
        // Going from 300 to 600 dpi makes k 2, so 200 by 100 becomes 100 by 50.
        const double k = ui->resolutionDPI->value() / referenceDpi;
        ui->widthEdit->setValue(referenceWidth / k);
        ui->heightEdit->setValue(referenceHeight / k);
    }
    updating = false;
}

void ProjectParams::on_widthEdit_editingFinished()
{
    // The updating flag is not set here, so a height that changes runs the height rule, which can
    // write width and resolution in turn.
    if (keepAspect && referenceWidth > 0)
        ui->heightEdit->setValue(ui->widthEdit->value() * referenceHeight / referenceWidth);
    emitParametersChanged();
}

void ProjectParams::on_heightEdit_editingFinished()
{
    if (keepAspect && referenceHeight > 0)
        ui->widthEdit->setValue(ui->heightEdit->value() * referenceWidth / referenceHeight);
    emitParametersChanged();
}

void ProjectParams::on_resolutionDPI_editingFinished()
{
    updateSizeFromResolution();
    emitParametersChanged();
}

void ProjectParams::on_resample_clicked(bool checked)
{
    // Ticking by hand makes the current pixel count the one to keep; unticking leaves the
    // references as they are.
    if (checked)
        takeFieldsAsReferences();
}

void ProjectParams::emitParametersChanged()
{
    emit parametersChanged();
    // The record is filled after the bare signal, so field changes made by its directly connected
    // listeners are included.
    readParams(emitted);
    emit parametersChanged(emitted);
}
