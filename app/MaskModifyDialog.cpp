/*
 * Builds a small pixel-count dialog in code: a centred row with a label and a spin box, and a row
 * with OK and Cancel below it. The constructor does all the work, and kind affects nothing but the
 * label's text, so the caller has to remember which operation it asked about. Once the dialog has
 * been run, value() reads the number straight from the spin box.
 */
#include "app/MaskModifyDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

MaskModifyDialog::MaskModifyDialog(int kind, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MaskModifyDialog"));
    resize(223, 99);
    setWindowTitle(tr("Modify Mask"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->setContentsMargins(12, 0, 12, 0);
    horizontalLayout->addStretch();
    modifyLabel = new QLabel(QStringLiteral("TextLabel"), this);
    modifyLabel->setObjectName(QStringLiteral("modifyLabel"));
    modifyLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    horizontalLayout->addWidget(modifyLabel);
    modifyEdit = new QSpinBox(this);
    modifyEdit->setObjectName(QStringLiteral("modifyEdit"));
    // A new QSpinBox runs from 0 to 99 and holds 0; raising the minimum moves the value to 1 and
    // leaves 99 as the top.
    modifyEdit->setMinimum(1);
    modifyEdit->setSuffix(QStringLiteral(" px"));
    modifyEdit->setMaximumWidth(70);
    horizontalLayout->addWidget(modifyEdit);
    horizontalLayout->addStretch();
    verticalLayout->addLayout(horizontalLayout);

    auto *horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->addStretch();
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                     Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    horizontalLayout_2->addWidget(buttonBox);
    horizontalLayout_2->addStretch();
    verticalLayout->addLayout(horizontalLayout_2);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // A kind outside 0 to 2 leaves the label with the text it was created with.
    switch (kind) {
    case 0:
        modifyLabel->setText(tr("Contract by:"));
        break;
    case 1:
        modifyLabel->setText(tr("Expand by:"));
        break;
    case 2:
        modifyLabel->setText(tr("Width:"));
        break;
    default:
        break;
    }
}

// Cancel does not reset the number, so check the result of exec() before using it.
int MaskModifyDialog::value() const
{
    return modifyEdit->value();
}
