#pragma once

#include <QDialog>

class QSpinBox;

// Asks for the resolution of a raster export and remembers the last one accepted in the store
// ("ui", "values"), key "resolution".
class JpegDialog : public QDialog
{
    Q_OBJECT

public:
    JpegDialog(int maximum, QWidget *parent);

    // Stores the chosen resolution and answers it, in dots per inch.
    int resolution();
    QSpinBox *resolutionBox() const { return spin; }

private:
    QSpinBox *spin = nullptr;
};
