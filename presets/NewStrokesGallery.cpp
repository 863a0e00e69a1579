/*
 * Asks for the name and folder of a new gallery and forms its file path from the two. The folder
 * comes from the settings, or from a default that is stored when they hold none; the folder button
 * and OK both write it back, so the next form starts there. OK is enabled while the name is a
 * plain file name, which is checked again at each change. A process-wide chooser can stand in for
 * the Qt folder dialog.
 */
#include "presets/NewStrokesGallery.h"

#include "ui_NewStrokesGallery.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

namespace {

NewStrokesGallery::FolderChooser &folderChooser()
{
    static NewStrokesGallery::FolderChooser chooser;
    return chooser;
}

QString askFolder(QWidget *parent, const QString &caption, const QString &start)
{
    if (folderChooser())
        return folderChooser()(parent, caption, start);
    QFileDialog dialog(parent, caption, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}


const QString LocationKey = QStringLiteral("gallery_location");

} // namespace

NewStrokesGallery::NewStrokesGallery(QWidget *parent)
    : QDialog(parent), ui(new Ui::NewStrokesGallery)
{
    ui->setupUi(this);
    QSettings settings(QStringLiteral("tessarin_config"), QStringLiteral("gallery_config"));
    QString location = settings.value(LocationKey, QString()).toString();
    // The program's own folder is not writable once installed.
    if (location.isEmpty()) {
        // Stored at once, because the folder button takes its start folder from the settings and
        // not from the field.
        location = defaultLocation();
        settings.setValue(LocationKey, location);
    }
    ui->galleryLocation->setText(location);
    connect(ui->galleryName, &QLineEdit::textChanged, this, &NewStrokesGallery::_name_edited);
    // No change signal comes for the text already there, so this first call sets OK: disabled
    // while the name is empty.
    _name_edited();
}

NewStrokesGallery::~NewStrokesGallery()
{
    delete ui;
}

void NewStrokesGallery::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

QString NewStrokesGallery::defaultLocation()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/galleries");
    QDir().mkpath(folder);
    return folder;
}

// Keeps the name to a single path component: "oak.v2" passes, while "..", "a/b" and "a\b" do not.
// Both separators are refused on every platform.
bool NewStrokesGallery::isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QChar(0));
}

QString NewStrokesGallery::galleryFilePath() const
{
    // Folder /data/g and name "oak" give /data/g/oak.glrx on Unix; a relative folder is resolved
    // against the current directory.
    const QDir folder(ui->galleryLocation->text());
    return QFileInfo(folder, ui->galleryName->text() + QStringLiteral(".glrx")).absoluteFilePath();
}

void NewStrokesGallery::on_buttonBox_accepted()
{
    acceptedName = ui->galleryName->text();
    QSettings settings(QStringLiteral("tessarin_config"), QStringLiteral("gallery_config"));
    settings.setValue(LocationKey, ui->galleryLocation->text());
}

void NewStrokesGallery::on_selectLocation_clicked()
{
    QSettings settings(QStringLiteral("tessarin_config"), QStringLiteral("gallery_config"));
    const QString start = settings.value(LocationKey, QString()).toString();
    const QString chosen = askFolder(this, tr("Galleries location"), start);
    // A cancelled choice leaves both the field and the stored folder as they were.
    if (chosen.isEmpty())
        return;
    ui->galleryLocation->setText(chosen);
    settings.setValue(LocationKey, ui->galleryLocation->text());
}

void NewStrokesGallery::_name_edited()
{
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(
        isPlainFileName(ui->galleryName->text()));
}
