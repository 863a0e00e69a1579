#pragma once

#include <QVariant>
#include <QWidget>

class QSettings;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QtColorPicker;

// The "Project" page of the preferences: the page background colour of projects, how the EPS and
// AI export writes strokes (filled, stroked or zigzag with lines or zigzags per millimetre), all in
// the user-interface store, and whether the open document shows its source image (applied at
// once to the canvas's document).
//
// GUI thread only.
class PrefProject : public QWidget
{
    Q_OBJECT

public:
    explicit PrefProject(QWidget *parent = nullptr);

    // True when a stored value changed.
    bool saveSettings();
    void saveStrokesMode(int mode);
    // The same into a store the caller holds open: one file write for the whole page.
    bool saveStrokesMode(QSettings &store, int mode);

    // The lines or zigzags per millimetre the export takes: a stored number truncated to a
    // whole one within 1 to 100; absent or unreadable: 5.
    static double storedPerMm(const QVariant &value);
    static constexpr int DefaultPerMm = 5;

    QComboBox *sourceBox = nullptr;
    QtColorPicker *backgroundColor = nullptr;
    QComboBox *exportStrokesMode = nullptr;
    QLabel *expLabel = nullptr;
    QDoubleSpinBox *expParam = nullptr;
    QCheckBox *checkOptimization = nullptr;
    QWidget *widgetOptimization = nullptr;
    QLabel *labelDetails = nullptr;
    QDoubleSpinBox *expDetails = nullptr;
    QLabel *labelError = nullptr;
    QDoubleSpinBox *expError = nullptr;

public slots:
    void on_exportStrokesMode_currentIndexChanged(int index);
    void on_sourceBox_currentIndexChanged(int index);
    void on_checkOptimization_clicked(bool checked);

private:
    void buildForm();
};
