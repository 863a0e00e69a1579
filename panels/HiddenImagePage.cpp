/*
 * Takes the picture to hide from a file dialog, a file dropped on the page or an image the wizard
 * passes on. Dialog and drop both go through loadFile, and all three ways end in takeImage, the
 * one place that sets the image, the picture object and the preview, so these stay in step. A
 * failed read, or an image meant for another page, leaves the page unchanged.
 */
#include "panels/HiddenImagePage.h"

#include "model/PictData.h"
#include "model/PictureMeasure.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// A function static built on first use; returning a reference lets setFileChooser replace the one
// chooser that all pages share.
HiddenImagePage::FileChooser &chooser()
{
    static HiddenImagePage::FileChooser instance;
    return instance;
}

QStringList chooseWithDialog(QWidget *parent, const QString &title, const QString &folder,
                             const QString &filter)
{
    // The widget dialog on every platform: the same dialog everywhere, and one tests can drive.
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// Gives an empty string unless there is exactly one URL and it is a local file: two files, or a
// web address, are refused.
QString localFileOf(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return QString();
    const QList<QUrl> urls = mime->urls();
    return urls.size() == 1 && urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
}

} // namespace

// Qt on Linux splits the patterns of a filter at spaces.
const QString HiddenImagePage::fileFilter = QStringLiteral(
    "All Images (*.bmp *.png *.jpg);;Image Files (*.bmp);;PNG Files (*.png);;Jpeg (*.jpg)");

HiddenImagePage::HiddenImagePage(QWidget *parent) : QWizardPage(parent)
{
    setObjectName(QStringLiteral("HiddenImagePage"));
    setTitle(tr("Hidden image"));
    setAcceptDrops(true);
    dropLabel = new QLabel(tr("<a href=\"load\">Load the picture to hide</a>"), this);
    dropLabel->setObjectName(QStringLiteral("dropLabel"));
    dropLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    dropHint = new QLabel(tr("or drop a picture file here"), this);
    dropHint->setObjectName(QStringLiteral("dropHint"));
    preview = new QLabel(this);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setMinimumSize(200, 200);
    preview->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dropLabel);
    layout->addWidget(dropHint);
    layout->addWidget(preview, 1);
    // Connected by hand. Adding a connectSlotsByName call would connect this slot a second time
    // and open the dialog twice.
    connect(dropLabel, &QLabel::linkActivated, this, &HiddenImagePage::on_dropLabel_linkActivated);
}

HiddenImagePage::~HiddenImagePage() = default;

void HiddenImagePage::setFileChooser(FileChooser fileChooser)
{
    chooser() = std::move(fileChooser);
}

QString HiddenImagePage::startFolder()
{
    // Pictures live in the user's pictures folder, not in the program's read-only one.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    const QString folder = store.value(QStringLiteral("source_image_path"), pictures).toString();
    // Empty when the setting is stored empty, or when it is absent and the system names no
    // pictures folder.
    return folder.isEmpty() ? QDir::homePath() : folder;
}

void HiddenImagePage::on_dropLabel_linkActivated(const QString &)
{
    // A copy, so the chooser being run outlives a call to setFileChooser made meanwhile.
    const FileChooser choose = chooser() ? chooser() : FileChooser(chooseWithDialog);
    const QStringList files = choose(this, tr("Load image"), startFolder(), fileFilter);
    if (files.size() == 1)
        loadFile(files.first());
}

bool HiddenImagePage::loadFile(const QString &path)
{
    QImage image;
    if (!readMeasuredPictureFile(path, image))
        return false;
    takeImage(image);
    return true;
}

void HiddenImagePage::_image_dropped_to_wizard(int page, const QImage &image)
{
    if (page == pageNumber && !image.isNull())
        takeImage(image);
}

void HiddenImagePage::takeImage(const QImage &image)
{
    pageImage = image;
    // With 72 points to the inch, 144 dpi gives 2.0 pixels per point. The divisor is a double
    // because physicalDpiX is an int, and 100 dpi would otherwise give 1.
    pagePicture =
        BigPictData::create(image, image.physicalDpiX() / 72.0, image.physicalDpiY() / 72.0);
    // Fits the label's size at this moment: a 400 by 200 picture in a 200 by 200 label becomes 200
    // by 100.
    preview->setPixmap(QPixmap::fromImage(
        image.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    dropHint->setVisible(false);
}

// Looks only at the URL, not at the content; whether the file is a readable picture is settled by
// loadFile at the drop.
void HiddenImagePage::dragEnterEvent(QDragEnterEvent *event)
{
    if (!localFileOf(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void HiddenImagePage::dropEvent(QDropEvent *event)
{
    const QString path = localFileOf(event->mimeData());
    if (!path.isEmpty() && loadFile(path))
        event->acceptProposedAction();
}
