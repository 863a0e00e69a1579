#pragma once

#include <QDialog>

class QButtonGroup;
class QDialogButtonBox;
class QRadioButton;

// Asks what to do with a picture dropped on the open workspace: a new project from it, in place
// of the current layer's source picture, or in a new layer. It changes nothing itself; the project
// handler acts on the choice.
class PlaceImageDialog : public QDialog
{
    Q_OBJECT

public:
    PlaceImageDialog(bool newProjectEnabled, bool replaceEnabled, bool newLayerEnabled,
                     QWidget *parent = nullptr);

    // 1 New Project, 2 Replace Current, 3 New Layer; 1 when none is checked.
    int choice() const;

    QRadioButton *newProject = nullptr;
    QRadioButton *createLayer = nullptr;
    QRadioButton *replaceCurrent = nullptr;
    QButtonGroup *buttonGroup = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
};
