#pragma once

#include <QDialog>
#include <QString>

#include <functional>

namespace Ui {
class NewStrokesGallery;
}

// Asks for the name of a new gallery and the folder its file goes to. The name must be a plain
// file name (OK stays disabled otherwise), so the file lands in the chosen folder; the folder is
// the location field's text, stored as "gallery_location" on OK.
//
// GUI thread only.
class NewStrokesGallery : public QDialog
{
    Q_OBJECT

public:
    // Asks for a folder: the parent, the caption, the starting folder. Empty is a cancel.
    // Replaceable so that tests choose without the native dialog.
    using FolderChooser = std::function<QString(QWidget *, const QString &, const QString &)>;

    explicit NewStrokesGallery(QWidget *parent = nullptr);
    ~NewStrokesGallery() override;

    // Null restores the file dialog.
    static void setFolderChooser(FolderChooser chooser);
    // Where new galleries go when nothing is stored: the user's data folder, made on demand.
    static QString defaultLocation();
    // A name that stays one file inside the location: not empty, no separators, not "." or "..".
    static bool isPlainFileName(const QString &name);

    // The absolute path of the new file: the location field's folder and the name + ".glrx".
    QString galleryFilePath() const;

    QString acceptedName;

private slots:
    void on_buttonBox_accepted();
    void on_selectLocation_clicked();
    void _name_edited();

private:
    Ui::NewStrokesGallery *ui;
};
