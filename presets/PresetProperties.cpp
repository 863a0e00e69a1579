#include "presets/PresetProperties.h"

#include "model/PictData.h"
#include "model/PictureMeasure.h"
#include "presets/PresetTemplateData.h"

#include "ui_PresetProperties.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QSettings>

namespace {

QString chooseWithDialog(QWidget *parent, const QString &folder)
{
    // The widget dialog on every platform: the same everywhere, and one tests can drive.
    QFileDialog dialog(parent, QString(), QString(), QString());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("PNG (*.png)"), QStringLiteral("Bitmap (*.bmp)")});
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

PresetProperties::FileChooser &presetFileChooser()
{
    static PresetProperties::FileChooser instance;
    return instance;
}

// Far beyond any preview picture, and below what the picture bounds allow a BMP.
constexpr qint64 maxPreviewFileSize = qint64(256) << 20;

// A picture file as the user named it: only a regular file is opened (a FIFO would block the
// reader), and it is decoded only when measured within the picture bounds.
bool readPictureFile(const QString &path, QImage &image)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > maxPreviewFileSize)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return readMeasuredPicture(file.read(maxPreviewFileSize), image);
}

// Another program's clipboard is read from its encoded bytes, so that the picture is measured
// before anything is decoded; our own holds a picture already decoded.
bool clipboardPicture(QImage &image)
{
    return pictureFromMimeData(QGuiApplication::clipboard()->mimeData(), image);
}

} // namespace

PresetProperties::PresetProperties(const vPresetTemplate &edited, QWidget *parent)
    : QDialog(parent), ui(new Ui::PresetProperties), preset(edited)
{
    ui->setupUi(this);
    showPreset();
    if (PresetTemplateData *data = PresetTemplateData::fromHandle(preset)) {
        savedCaption = data->caption;
        savedPicture = data->cachedPreviewIcon();
    }
}

PresetProperties::~PresetProperties()
{
    delete ui;
}

void PresetProperties::setFileChooser(FileChooser replacement)
{
    presetFileChooser() = std::move(replacement);
}

int PresetProperties::maxPreviewSide()
{
    return PresetTemplateData::MaxStoredPreviewSide;
}

void PresetProperties::showPreset()
{
    PresetTemplateData *data = PresetTemplateData::fromHandle(preset);
    if (!data)
        return;
    PaintContext context;
    context.makeMissingIcon = false;
    vxGraphics picture;
    if (!data->previewIcon(picture, context))
        picture = PresetTemplateData::previewIconOf(preset);
    ui->iconLabel->setPixmap(PictData::pixmap(picture));
    ui->captionEdit->setText(data->caption);
}

void PresetProperties::replacePicture(const QImage &image)
{
    const int side = maxPreviewSide();
    if (image.width() > side || image.height() > side)
        PresetTemplateData::setPreviewImage(
            preset, image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        PresetTemplateData::setPreviewImage(preset, image);
}

void PresetProperties::on_loadPixmap_clicked()
{
    if (!PresetTemplateData::fromHandle(preset))
        return;
    const QString folder =
        QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_settings"))
            .value(QStringLiteral("images_path"))
            .toString();
    const QString file = presetFileChooser() ? presetFileChooser()(nullptr, folder)
                                             : chooseWithDialog(nullptr, folder);
    if (file.isEmpty())
        return;
    QImage image;
    if (!readPictureFile(file, image)) {
        // The preset keeps what it has; a bad file is no reason to lose its picture.
        QMessageBox::warning(this, windowTitle(), tr("Can't read the picture file %1.").arg(file));
        return;
    }
    replacePicture(image);
    preset->caption = ui->captionEdit->text();
    preset->markChanged();
    pictureChanged = true;
    showPreset();
}

void PresetProperties::on_buttonBox_rejected()
{
    restoreSnapshot();
}

void PresetProperties::reject()
{
    // Escape and the window's close button end here without passing the button box.
    restoreSnapshot();
    QDialog::reject();
}

void PresetProperties::restoreSnapshot()
{
    if (!pictureChanged)
        return;
    if (PresetTemplateData *data = PresetTemplateData::fromHandle(preset)) {
        data->setPreviewIcon(savedPicture);
        data->caption = savedCaption;
        data->markChanged();
    }
    pictureChanged = false;
}

void PresetProperties::on_pastePixmap_clicked()
{
    if (!PresetTemplateData::fromHandle(preset))
        return;
    QImage image;
    if (!clipboardPicture(image))
        return;
    replacePicture(image);
    pictureChanged = true;
    showPreset();
}

void PresetProperties::on_buttonBox_accepted()
{
    if (!PresetTemplateData::fromHandle(preset))
        return;
    preset->caption = ui->captionEdit->text();
    preset->markChanged();
}

void PresetProperties::on_copyButton_clicked()
{
    QGuiApplication::clipboard()->setImage(
        PictData::image(PresetTemplateData::previewIconOf(preset)));
}
