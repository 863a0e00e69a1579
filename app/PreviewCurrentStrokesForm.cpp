#include "app/PreviewCurrentStrokesForm.h"

PreviewCurrentStrokesForm::PreviewCurrentStrokesForm(QWidget *parent) : QWidget(parent)
{
    setFixedSize(40, 40);
}
