/*
 * Lays out three exclusive radio buttons above OK and Cancel, and turns the checked one into a
 * number. The constructor's three flags decide which options can be clicked. The caller runs the
 * dialog and, if it was accepted, reads choice().
 */
#include "app/PlaceImageDialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

PlaceImageDialog::PlaceImageDialog(bool newProjectEnabled, bool replaceEnabled,
                                   bool newLayerEnabled, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("PlaceImageDialog"));
    resize(262, 154);
    setWindowTitle(tr("Dialog"));
    // The form was laid out for an 8 pt Arial; in a larger face or with the style's spacing
    // between the radio column and the buttons its layout would grow it past 154 pixels.
    setFont(QFont(QStringLiteral("Arial"), 8));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(12, 12, 12, 6);
    verticalLayout->setSpacing(0);
    auto *verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(14);
    newProject = new QRadioButton(tr("New Project"), this);
    newProject->setObjectName(QStringLiteral("newProject"));
    // Gives the group a checked button from the start, so OK has an answer without any click.
    newProject->setChecked(true);
    createLayer = new QRadioButton(tr("New Layer"), this);
    createLayer->setObjectName(QStringLiteral("createLayer"));
    replaceCurrent = new QRadioButton(tr("Replace Current"), this);
    replaceCurrent->setObjectName(QStringLiteral("replaceCurrent"));
    buttonGroup = new QButtonGroup(this);
    buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    // The list order is the order on screen. No ids are passed, so the group assigns its own
    // negative ones; choice() tests the buttons instead.
    for (QRadioButton *button : {newProject, createLayer, replaceCurrent}) {
        buttonGroup->addButton(button);
        verticalLayout_2->addWidget(button);
    }
    verticalLayout->addLayout(verticalLayout_2);
    // The expanding spacer takes the spare height, keeping the options at the top and the buttons
    // at the bottom.
    verticalLayout->addSpacerItem(
        new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 12, 0, 12);
    // This spacer and its twin after the button box share the spare width equally, which centres
    // the buttons.
    horizontalLayout->addSpacerItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                     Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    horizontalLayout->addWidget(buttonBox);
    horizontalLayout->addSpacerItem(
        new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout->addLayout(horizontalLayout);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    newProject->setEnabled(newProjectEnabled);
    replaceCurrent->setEnabled(replaceEnabled);
    createLayer->setEnabled(newLayerEnabled);
}

// The numbers do not follow the screen order: New Layer is second in the column but returns 3, and
// Replace Current is third but returns 2. Callers depend on these values, so moving a button must
// not renumber them.
int PlaceImageDialog::choice() const
{
    if (newProject->isChecked())
        return 1;
    if (replaceCurrent->isChecked())
        return 2;
    if (createLayer->isChecked())
        return 3;
    return 1;
}
