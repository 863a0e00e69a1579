/*
 * Fills the dialog from its designer form through setupUi.
 */
#include "app/PasteAICBDialog.h"

PasteAICBDialog::PasteAICBDialog(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
}
