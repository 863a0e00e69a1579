#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QSpinBox;

// "Modify Mask": asks for the whole number of pixels by which the Mask menu's Contract, Expand
// and Border change a raster mask. The kind sets the label (0 "Contract by:", 1 "Expand by:",
// 2 "Width:"); the spin box takes 1 to 99.
class MaskModifyDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MaskModifyDialog(int kind, QWidget *parent = nullptr);

    int value() const;
    QLabel *label() const { return modifyLabel; }
    QSpinBox *spinBox() const { return modifyEdit; }
    QDialogButtonBox *buttons() const { return buttonBox; }

private:
    QLabel *modifyLabel = nullptr;
    QSpinBox *modifyEdit = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
