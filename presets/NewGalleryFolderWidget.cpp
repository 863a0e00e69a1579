/*
 * Shows a generated form and hands its text field back unchanged, so an empty name reaches the
 * caller too.
 */
#include "presets/NewGalleryFolderWidget.h"

#include "ui_NewGalleryFolderWidget.h"

NewGalleryFolderWidget::NewGalleryFolderWidget(QWidget *parent)
    : QDialog(parent), ui(new Ui::NewGalleryFolderWidget)
{
    ui->setupUi(this);
}

NewGalleryFolderWidget::~NewGalleryFolderWidget()
{
    delete ui;
}

QString NewGalleryFolderWidget::folderName() const
{
    return ui->folderName->text();
}
