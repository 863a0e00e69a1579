/*
 * Builds the dialog that asks for an export resolution and keeps the last answer between runs. The
 * constructor reads the stored number into the spin box, and resolution() writes the box's number
 * back. Accepting the dialog stores nothing by itself, so the caller has to call resolution()
 * afterwards and leave it out after a cancel.
 */
#include "panels/JpegDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// QSettings cannot be copied; returning the temporary directly relies on the guaranteed elision of
// C++17.
QSettings resolutionStore()
{
    return QSettings(QStringLiteral("ui"), QStringLiteral("values"));
}

} // namespace

JpegDialog::JpegDialog(int maximum, QWidget *parent) : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("JpegDialog"));
    resize(389, 171);
    setWindowTitle(tr("Export options"));

    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *label = new QLabel(tr("Resolution:"), this);
    label->setObjectName(QStringLiteral("label"));
    row->addWidget(label);
    spin = new QSpinBox(this);
    spin->setObjectName(QStringLiteral("resolution"));
    spin->setRange(0, 16000);
    spin->setSingleStep(100);
    spin->setValue(1200);
    spin->setSuffix(tr(" dpi"));
    row->addWidget(spin);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->setOrientation(Qt::Horizontal);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // A picture at 0 dpi has no pixels: the box never offers it, and a 0 stored by an older
    // version opens at the default rather than at the lowest value.
    spin->setMinimum(1);
    // Stored text that is no number reads as 0 and so also opens at 1200.
    const int stored = resolutionStore().value(QStringLiteral("resolution"), 1200).toInt();
    spin->setValue(stored >= 1 ? stored : 1200);
    // Set after the value, because lowering the maximum pulls the value down with it: a stored
    // 2400 with a maximum of 600 opens at 600.
    spin->setMaximum(maximum);
}

int JpegDialog::resolution()
{
    const int value = spin->value();
    resolutionStore().setValue(QStringLiteral("resolution"), value);
    return value;
}
