#pragma once

#include "model/vxGraphics.h"

#include <QDialog>
#include <QString>

#include <functional>

namespace Ui {
class PresetProperties;
}

// Renames one preset and replaces, pastes or copies its preview picture. A loaded or pasted
// picture reaches the preset at once; Cancel (the button, Escape or closing the window) puts back
// what the preset had when the dialog opened. The caller announces an accepted change.
//
// GUI thread only.
class PresetProperties : public QDialog
{
    Q_OBJECT

public:
    // Asks for one picture file: the parent, the starting folder. An empty result is a cancel.
    // Replaceable so that tests choose without the dialog.
    using FileChooser = std::function<QString(QWidget *, const QString &)>;

    PresetProperties(const vPresetTemplate &preset, QWidget *parent = nullptr);
    ~PresetProperties() override;

    // The chooser every dialog uses; null restores the file dialog.
    static void setFileChooser(FileChooser chooser);
    // Pictures larger than this a side are scaled down to fit before they become the preview,
    // so that a package saved with them reads back whole.
    static int maxPreviewSide();

    void showPreset();
    bool hasPictureChanged() const { return pictureChanged; }

public slots:
    void reject() override;

private slots:
    void on_loadPixmap_clicked();
    void on_buttonBox_rejected();
    void on_pastePixmap_clicked();
    void on_buttonBox_accepted();
    void on_copyButton_clicked();

private:
    // Makes the image the preset's preview, scaled down when it is too large.
    void replacePicture(const QImage &image);
    void restoreSnapshot();

    Ui::PresetProperties *ui;
    vPresetTemplate preset;
    QString savedCaption;
    // The preset's own preview when the dialog opened; null when it had none.
    vxGraphics savedPicture;
    bool pictureChanged = false;
};
