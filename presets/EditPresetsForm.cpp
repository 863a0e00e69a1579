/*
 * Runs a dialog in which list row n stands for child n of the package. Choosing a row shows that
 * child's picture and caption; the row buttons look the child up again by row, change the package
 * and rebuild the list from it, so the list holds no data of its own. shownPicture carries the
 * displayed image from showPreset to Apply. Rebuilding leaves no current row and the row buttons
 * disabled until a row is chosen again. Questions for files and warnings pass through replaceable
 * functions shared by the forms of the process.
 */
#include "presets/EditPresetsForm.h"

#include "ui_EditPresetsForm.h"

#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "presets/PictureIntake.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsPackageData.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

namespace {

struct Askers
{
    EditPresetsForm::FileChooser chooser;
    EditPresetsForm::Teller teller;
};

Askers &askers()
{
    static Askers a;
    return a;
}

QString storedFolder(const QString &key)
{
    return QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_settings"))
        .value(key, QString())
        .toString();
}

QString askFile(EditPresetsForm::FileKind kind)
{
    using Kind = EditPresetsForm::FileKind;
    const QString folder =
        storedFolder(kind == Kind::Picture ? QStringLiteral("images_path")
                                           : QStringLiteral("presets_path"));
    if (askers().chooser)
        return askers().chooser(kind, folder);
    QFileDialog dialog;
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    // AnyFile admits a name that does not exist yet, which saving needs; when opening, such a name
    // is returned too and fails in the reader.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(kind == Kind::SavePackage ? QFileDialog::AcceptSave
                                                   : QFileDialog::AcceptOpen);
    if (kind == Kind::Picture)
        dialog.setNameFilters({QObject::tr("PNG (*.png)"), QObject::tr("JPEG (*.jpg)"),
                               QObject::tr("Bitmap (*.bmp)"),
                               QObject::tr("Scalable Vector Graphics (*.svg)")});
    else
        dialog.setNameFilter(QObject::tr("Tessarin templates presets (*.prstx)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// Callers must pass a preset, as base is used unchecked. When no icon comes back, or something
// that is no picture, previewOrEmpty fills the handle instead.
QImage previewImageOf(const vxGraphics &preset, bool makeMissing)
{
    vxGraphics picture;
    PaintContext context;
    context.makeMissingIcon = makeMissing;
    auto *base = preset.as<GraphicsBaseData>();
    if (!base->previewIcon(picture, context) || !isPictData(picture))
        base->previewOrEmpty(picture);
    return PictData::image(picture);
}

} // namespace

// An empty function brings back the Qt dialog or message box. Forms already open are affected as
// well, since they share one pair.
void EditPresetsForm::setAskers(FileChooser chooser, Teller teller)
{
    askers() = {std::move(chooser), std::move(teller)};
}

// Starts with an empty group rather than a null handle, so the title and save slots have a package
// to work on; ownPackage is false for it.
EditPresetsForm::EditPresetsForm(QWidget *parent)
    : QDialog(parent), ui(new Ui::EditPresetsForm), package(GraphicsGroupData::create())
{
    ui->setupUi(this);
    enableRowButtons(false);
}

EditPresetsForm::~EditPresetsForm()
{
    releaseOwnPackage();
    delete ui;
}

void EditPresetsForm::releaseOwnPackage()
{
    // A package read from a file is held by its presets' parent links; one given to the form
    // stays its giver's.
    if (ownPackage && package)
        package->dispose();
    ownPackage = false;
}

void EditPresetsForm::tell(const QString &title, const QString &text)
{
    if (askers().teller)
        askers().teller(this, title, text);
    else
        QMessageBox::warning(this, title, text, QMessageBox::Close);
}

void EditPresetsForm::setPresetsPackage(const vxGraphics &presets)
{
    if (!groupOf(presets))
        return;
    // Being given the package it already holds must not dispose it; ownPackage then stays as it
    // was.
    if (presets != package)
        releaseOwnPackage();
    package = presets;
    ui->presetsTitle->setText(GraphicsData::captionOf(package));
    fillPresetsList();
    const int count = ui->presetsList->count();
    if (count > 0) {
        // The last preset comes up first: of four rows, row 3. Making it current also runs the row
        // slot, which enables the buttons that the filling disabled.
        showPreset(presetAt(count - 1));
        ui->presetsList->setCurrentRow(count - 1);
    }
}

// One null handle answers for a row out of range, such as the -1 of no current row, and for a
// child that is no preset, so callers need a single test.
vxGraphics EditPresetsForm::presetAt(int row) const
{
    const GraphicsGroupData *group = groupOf(package);
    if (!group || row < 0 || row >= group->childCount())
        return vxGraphics();
    const vxGraphics child = group->childAt(row);
    return PresetTemplateData::fromHandle(child) ? child : vxGraphics();
}

void EditPresetsForm::fillPresetsList()
{
    {
        const QSignalBlocker blocker(ui->presetsList);
        ui->presetsList->clear();
    }
    if (const GraphicsGroupData *group = groupOf(package)) {
        for (const vxGraphics &child : group->childList())
            addPresetItem(child);
    }
    {
        // Blocked again, so dropping the current row does not reach the row slot; the buttons are
        // therefore disabled by hand below.
        const QSignalBlocker blocker(ui->presetsList);
        ui->presetsList->selectionModel()->clearCurrentIndex();
        ui->presetsList->clearSelection();
    }
    enableRowButtons(false);
}

void EditPresetsForm::addPresetItem(const vxGraphics &preset)
{
    const QSignalBlocker blocker(ui->presetsList);
    // Rows stand for children by index, so a child that is no preset still takes its row.
    if (!PresetTemplateData::fromHandle(preset)) {
        ui->presetsList->addItem(GraphicsData::captionOf(preset));
        return;
    }
    const QImage picture = previewImageOf(preset, true);
    ui->presetsList->addItem(
        new QListWidgetItem(QIcon(QPixmap::fromImage(picture)), GraphicsData::captionOf(preset)));
}

void EditPresetsForm::showPreset(const vxGraphics &preset)
{
    if (!PresetTemplateData::fromHandle(preset)) {
        vxGraphics empty;
        GraphicsGroupData::create().as<GraphicsBaseData>()->previewOrEmpty(empty);
        shownPicture = PictData::image(empty);
        ui->previewLabel->setPixmap(QPixmap::fromImage(shownPicture));
        ui->presetCaption->clear();
        ui->presetCaption->setEnabled(false);
        return;
    }
    shownPicture = previewImageOf(preset, false);
    ui->previewLabel->setPixmap(QPixmap::fromImage(shownPicture));
    ui->presetCaption->setText(GraphicsData::captionOf(preset));
    ui->presetCaption->setEnabled(true);
}

void EditPresetsForm::enableRowButtons(bool enabled)
{
    // A disabled button hands the focus on, and the list, on taking it, would make its first
    // row current and so enable the buttons again.
    if (!enabled) {
        for (QWidget *button : {static_cast<QWidget *>(ui->applyButton),
                                static_cast<QWidget *>(ui->removeButton),
                                static_cast<QWidget *>(ui->loadPreviewButton)}) {
            // At most one widget has the focus, so the first match ends the search. The move has
            // to come before the setEnabled calls.
            if (button->hasFocus()) {
                ui->buttonBox->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
    ui->applyButton->setEnabled(enabled);
    ui->removeButton->setEnabled(enabled);
    ui->loadPreviewButton->setEnabled(enabled);
}

void EditPresetsForm::on_presetsList_currentRowChanged(int currentRow)
{
    if (currentRow < 0) {
        enableRowButtons(false);
        return;
    }
    // A child that is no preset enables the buttons too: Apply and the preview button then stop at
    // the null handle, while Remove works by row alone.
    enableRowButtons(true);
    showPreset(presetAt(currentRow));
}

// Clicking the row that is already current changes no row, so this repeats the slot; the stored
// picture and caption come back and caption text not applied is lost.
void EditPresetsForm::on_presetsList_clicked(QModelIndex index)
{
    on_presetsList_currentRowChanged(index.row());
}

void EditPresetsForm::on_presetsTitle_editingFinished()
{
    package->caption = ui->presetsTitle->text();
    package->markChanged();
}

void EditPresetsForm::on_applyButton_clicked()
{
    const vxGraphics preset = presetAt(ui->presetsList->currentRow());
    if (!preset)
        return;
    PresetTemplateData::setPreviewImage(preset, shownPicture);
    preset->caption = ui->presetCaption->text();
    preset->markChanged();
    fillPresetsList();
}

void EditPresetsForm::on_loadPreviewButton_clicked()
{
    const int row = ui->presetsList->currentRow();
    const vxGraphics preset = presetAt(row);
    if (!preset)
        return;
    const QString file = askFile(FileKind::Picture);
    if (file.isEmpty())
        return;
    QImage image;
    QString why;
    if (!PictureIntake::readFile(file, image, &why)) {
        // The preset keeps its picture: a file that does not read is no reason to lose it.
        tell(windowTitle(), tr("Can't read the picture file %1.\n%2").arg(file, why));
        return;
    }
    const int side = PresetTemplateData::MaxStoredPreviewSide;
    // Smaller pictures are kept as they are. One twice the limit wide and half the limit high is
    // halved, to the limit wide and a quarter of it high.
    if (image.width() > side || image.height() > side)
        image = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    PresetTemplateData::setPreviewImage(preset, image);
    // Typed caption text is stored along with the picture, since choosing the row again below
    // reloads the field from the preset.
    preset->caption = ui->presetCaption->text();
    preset->markChanged();
    fillPresetsList();
    // Filling dropped the current row; choosing it again shows the new picture and enables the
    // buttons.
    ui->presetsList->setCurrentRow(row);
}

void EditPresetsForm::on_removeButton_clicked()
{
    const int row = ui->presetsList->currentRow();
    GraphicsGroupData *group = groupOf(package);
    if (!group || row < 0 || row >= group->childCount())
        return;
    group->removeAt(row);
    fillPresetsList();
}

bool EditPresetsForm::openPresetsFile(const QString &fileName)
{
    vxGraphics read;
    // The checked reader keeps only presets; on failure the package and list stay as they are.
    if (!PresetsPackageData::load(fileName, read)) {
        tell(tr("Presets file"), tr("Error when reading..."));
        return false;
    }
    releaseOwnPackage();
    package = read;
    // Has to follow releaseOwnPackage, which clears the flag whoever owned the old package.
    ownPackage = true;
    enableRowButtons(false);
    ui->presetFileInfo->setText(fileName);
    fillPresetsList();
    // No row is current after the filling, so the preview and caption left from the old package
    // are cleared.
    showPreset(vxGraphics());
    return true;
}

void EditPresetsForm::on_openPresetsButton_clicked()
{
    const QString file = askFile(FileKind::OpenPackage);
    if (!file.isEmpty())
        openPresetsFile(file);
}

void EditPresetsForm::on_savePresetsButton_clicked()
{
    const QString file = askFile(FileKind::SavePackage);
    if (file.isEmpty())
        return;
    // With their pictures: a package saved without them would come back with rendered ones.
    if (!PresetsPackageData::save(package, file, true)) {
        tell(tr("Presets file"), tr("Can't write file %1.").arg(file));
        return;
    }
    ui->presetFileInfo->setText(file);
}
