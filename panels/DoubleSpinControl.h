#pragma once

#include <QFrame>

class QCheckBox;
class QDoubleSpinBox;

// A number box for one template parameter. Each change is reported once through valueChanged,
// with editingStarted before it; the end of editing is always reported. GUI thread only.
class DoubleSpinControl : public QFrame
{
    Q_OBJECT

public:
    DoubleSpinControl(uint id, double value, double step, double minimum, double maximum,
                      int decimals, const QString &suffix, QWidget *parent = nullptr);

    uint propertyId() const { return id; }
    double value() const { return stored; }

    QDoubleSpinBox *spinBox = nullptr;

signals:
    void editingStarted(QWidget *control);
    void editingFinished(uint id, QWidget *control);
    void valueChanged(uint id, double value);

private slots:
    void on_spinBox_valueChanged(double value);
    void on_spinBox_editingFinished();

private:
    uint id;
    double stored;
};

// A check box for one boolean template parameter: a click reports started, value, finished.
// GUI thread only.
class BoolControl : public QFrame
{
    Q_OBJECT

public:
    BoolControl(uint id, bool checked, QWidget *parent = nullptr);

    uint propertyId() const { return id; }

    QCheckBox *checkBox = nullptr;

signals:
    void editingStarted(QWidget *control);
    void editingFinished(uint id, QWidget *control);
    void valueChanged(uint id, bool value);

private slots:
    void on_checkBox_clicked(bool checked);

private:
    uint id;
};
