#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class NewGalleryFolderWidget;
}

// Asks for the name of a new folder in a gallery; the name is taken as typed.
//
// GUI thread only.
class NewGalleryFolderWidget : public QDialog
{
    Q_OBJECT

public:
    explicit NewGalleryFolderWidget(QWidget *parent = nullptr);
    ~NewGalleryFolderWidget() override;

    QString folderName() const;

private:
    Ui::NewGalleryFolderWidget *ui;
};
