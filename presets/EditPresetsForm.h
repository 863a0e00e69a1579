#pragma once

#include "model/vxGraphics.h"

#include <QDialog>
#include <QImage>
#include <QModelIndex>

#include <functional>

namespace Ui {
class EditPresetsForm;
}

// "Template presets": edits a preset package in place (title, each preset's caption and
// preview, removals) and opens and saves package files. Every change reaches the package at
// once; Cancel only closes. A package file that fails to open leaves the package and the list as
// they were; a save writes the previews and says when it failed. A package opened from a file is
// the form's own and is disposed when another takes its place or the form goes; a package given
// to the form stays its giver's.
//
// GUI thread only; filling the list may render missing previews.
class EditPresetsForm : public QDialog
{
    Q_OBJECT

public:
    enum class FileKind { OpenPackage, SavePackage, Picture };
    // Answers a file for the kind of dialog, starting in the folder; empty is a cancel. Warnings
    // go to the teller. Both replaceable so that tests answer without modal boxes.
    using FileChooser = std::function<QString(FileKind kind, const QString &folder)>;
    using Teller = std::function<void(QWidget *parent, const QString &title, const QString &text)>;
    static void setAskers(FileChooser chooser, Teller teller);

    explicit EditPresetsForm(QWidget *parent = nullptr);
    ~EditPresetsForm() override;

    void setPresetsPackage(const vxGraphics &package);
    const vxGraphics &presetsPackage() const { return package; }
    bool openPresetsFile(const QString &fileName);

private slots:
    void on_openPresetsButton_clicked();
    void on_loadPreviewButton_clicked();
    void on_presetsList_currentRowChanged(int currentRow);
    void on_savePresetsButton_clicked();
    void on_presetsList_clicked(QModelIndex index);
    void on_applyButton_clicked();
    void on_removeButton_clicked();
    void on_presetsTitle_editingFinished();

private:
    void fillPresetsList();
    void addPresetItem(const vxGraphics &preset);
    void showPreset(const vxGraphics &preset);
    void enableRowButtons(bool enabled);
    vxGraphics presetAt(int row) const;
    void releaseOwnPackage();
    void tell(const QString &title, const QString &text);

    Ui::EditPresetsForm *ui;
    vxGraphics package;
    bool ownPackage = false;
    // The picture previewLabel shows, which Apply gives the current preset.
    QImage shownPicture;
};
