#pragma once

#include "model/VeilmarkProjectData.h"

#include <QSizeF>
#include <QWidget>

class QDoubleSpinBox;

namespace Ui {
class ProjectParamsForm;
}

// The page of a new project: width and height in millimetres and the resolution. With Resample
// ticked the size and the resolution trade against each other so that the picture keeps the
// pixel count of the reference size and resolution; with keep aspect a width or height edit
// brings the other along in the reference ratio.
//
// GUI thread only.
class ProjectParams : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectParams(QWidget *parent = nullptr);
    ~ProjectParams() override;

    // Fills the record's width, height and dpi from the fields; returns the resolution.
    int readParams(VeilmarkProjectData &data) const;
    // Makes size (mm) and dpi the references and shows them.
    void setParams(const QSizeF &size, int dpi, bool keepAspect);
    // Ticks or clears Resample as the program, not the user: the references stay.
    void setResampleChecked(bool checked);
    void setResolutionEnabled(bool enabled);

signals:
    void parametersChanged();
    void parametersChanged(VeilmarkProjectData &data);

private slots:
    void on_widthEdit_valueChanged(double width);
    void on_heightEdit_valueChanged(double height);
    void on_resolutionDPI_valueChanged(int dpi);
    void on_resolutionDPI_valueChanged(const QString &text);
    void on_widthEdit_editingFinished();
    void on_heightEdit_editingFinished();
    void on_resolutionDPI_editingFinished();
    void on_resample_clicked(bool checked);

private:
    // The width or height rule: with keep aspect the other side follows in the reference ratio,
    // with Resample the resolution keeps the reference pixel count.
    void sideChanged(double side, double referenceSide, double referenceOther,
                     QDoubleSpinBox *other);
    void updateSizeFromResolution();
    // The resolution that keeps the pixel count of a reference side at a new length, applied
    // when it is at least 72 dpi.
    void resampleFromSide(double referenceSide, double side);
    void takeFieldsAsReferences();
    void emitParametersChanged();

    Ui::ProjectParamsForm *ui;
    double referenceDpi = 300.0;
    double referenceWidth = -1.0;
    double referenceHeight = -1.0;
    bool keepAspect = false;
    bool updating = false;
    VeilmarkProjectData emitted;
};
