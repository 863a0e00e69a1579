/*
 * Turns the signals of a number box and a check box into editing signals that carry a parameter
 * id. The number control compares the shown value with the last one reported, kept in stored, so a
 * step followed by the end of the edit gives one valueChanged. Its two slots share that field and
 * must both update it. The check box control keeps no such state, as one click is a whole edit.
 * Slots are connected by object name, so renaming a child or a slot breaks the connection.
 */
#include "panels/DoubleSpinControl.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>

#include <cmath>

namespace {

// A step adds the step to the value unrounded (1.1 + 0.1 is 1.2000000000000002) while typed or
// re-read text is rounded to the shown decimals: the same shown number must not count as a
// change, or finishing an edit would record one more step.
double shownValue(const QDoubleSpinBox *box)
{
    // With 1 decimal, 1.2000000000000002 is scaled to about 12, rounds to 12 and gives 1.2. A huge
    // value or very many decimals can overflow the product, and then the raw value is used.
    const double scale = std::pow(10.0, box->decimals());
    const double rounded = std::round(box->value() * scale) / scale;
    return std::isfinite(rounded) ? rounded : box->value();
}

} // namespace

DoubleSpinControl::DoubleSpinControl(uint id, double value, double step, double minimum,
                                     double maximum, int decimals, const QString &suffix,
                                     QWidget *parent)
    : QFrame(parent), id(id), stored(value)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DoubleSpinControl"));
    resize(128, 25);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Raised);
    setWindowTitle(tr("Frame"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    spinBox = new QDoubleSpinBox(this);
    spinBox->setObjectName(QStringLiteral("spinBox"));
    spinBox->setMinimumSize(90, 0);
    spinBox->setMaximumSize(90, 16777215);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(9);
    spinBox->setFont(font);
    spinBox->setWrapping(false);
    spinBox->setDecimals(1);
    spinBox->setSuffix(QStringLiteral("%"));
    layout->addWidget(spinBox);
    layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QMetaObject::connectSlotsByName(this);

    // Decimals come first because the box rounds its range and value to them: at 1 decimal a
    // minimum of 0.05 would be lost. The range precedes the value, which is clamped to it.
    spinBox->setDecimals(decimals);
    // A range from a damaged setting (either end not a number, or inverted) is not applied: the
    // box keeps one it can hold.
    if (std::isfinite(minimum) && std::isfinite(maximum) && minimum <= maximum) {
        spinBox->setMinimum(minimum);
        spinBox->setMaximum(maximum);
    }
    spinBox->setSingleStep(step);
    spinBox->setValue(std::isfinite(value) ? value : spinBox->minimum());
    spinBox->setSuffix(QLatin1Char(' ') + suffix);
    // Takes what the box holds after clamping and rounding: 150 in a range up to 100 is stored as
    // 100.
    stored = shownValue(spinBox);
}


void DoubleSpinControl::on_spinBox_valueChanged(double)
{
    emit editingStarted(this);
    const double value = shownValue(spinBox);
    if (value != stored) {
        // Stored before the signal, so a listener that calls value() gets the new number.
        stored = value;
        emit valueChanged(id, stored);
    }
}

void DoubleSpinControl::on_spinBox_editingFinished()
{
    const double value = shownValue(spinBox);
    if (value != stored) {
        stored = value;
        emit valueChanged(id, stored);
    }
    emit editingFinished(id, this);
}

BoolControl::BoolControl(uint id, bool checked, QWidget *parent) : QFrame(parent), id(id)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("BoolControl"));
    resize(19, 20);
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(11);
    setFont(font);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Raised);
    setWindowTitle(tr("Frame"));
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    checkBox = new QCheckBox(this);
    checkBox->setObjectName(QStringLiteral("checkBox"));
    checkBox->setText(QString());
    layout->addWidget(checkBox);
    QMetaObject::connectSlotsByName(this);
    checkBox->setChecked(checked);
}

// Bound to clicked, which setChecked does not send, so the initial state set in the constructor
// reports nothing.
void BoolControl::on_checkBox_clicked(bool checked)
{
    emit editingStarted(this);
    emit valueChanged(id, checked);
    emit editingFinished(id, this);
}
