#pragma once

#include "ui_PasteAICBDialog.h"

#include <QDialog>

// Asks how paths from the Illustrator clipboard are pasted: as a strokes template (the choice
// each time it opens) or as a mask. Made on the stack per paste and run with exec().
class PasteAICBDialog : public QDialog, public Ui::PasteAICBDialog
{
    Q_OBJECT

public:
    explicit PasteAICBDialog(QWidget *parent = nullptr);

    bool asTemplate() const { return buttonTemplate->isChecked(); }
};
