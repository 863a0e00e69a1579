/*
 * Lets the user load a picture, choose a channel and a blur radius, and see the outcome before
 * applying it. The dialog holds the buttons and reads files; the inner form holds the controls and
 * the pictures. Changes there end in refresh(), which reads both controls and either passes on the
 * picture handed in or builds a new copy from the unprocessed source. Slider movement reaches it
 * through a short timer, the channel box directly, and result() runs a waiting refresh before it
 * answers.
 */
#include "app/SourceImagesForm.h"

#include "app/PictureFileCheck.h"
#include "model/PictData.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtDebug>

// ---- ImageForm -----------------------------------------------------------------------------

ImageForm::ImageForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageForm"));
    resize(605, 555);
    setWindowTitle(tr("Form"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(6);
    column->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    // The contents fill the viewport when the picture is smaller; refresh() gives them the
    // picture's size as a minimum, so a larger one brings up the scroll bars.
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget;
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    imageLabel = new QLabel(scrollAreaWidgetContents);
    imageLabel->setObjectName(QStringLiteral("imageLabel"));
    scrollArea->setWidget(scrollAreaWidgetContents);
    column->addWidget(scrollArea);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->setContentsMargins(12, 6, 12, 6);
    horizontalSlider = new QSlider(Qt::Horizontal, this);
    horizontalSlider->setObjectName(QStringLiteral("horizontalSlider"));
    horizontalSlider->setRange(0, 50);
    label = new QLabel(tr("Channel:"), this);
    label->setObjectName(QStringLiteral("label"));
    channelCombo = new QComboBox(this);
    channelCombo->setObjectName(QStringLiteral("channelCombo"));
    // Filling the box moves its index from -1 to 0. The slots are connected only at the end of the
    // constructor, so this causes no refresh. The order of the entries is the channel number of
    // the processing pair.
    channelCombo->addItems({tr("RGB"), tr("Red"), tr("Green"), tr("Blue")});
    row->addWidget(horizontalSlider);
    row->addWidget(label);
    row->addWidget(channelCombo);
    column->addLayout(row);

    sliderDelay.setSingleShot(true);
    sliderDelay.setInterval(40);
    connect(&sliderDelay, &QTimer::timeout, this, &ImageForm::refresh);
    // A click on the groove or a key moves the value without a drag.
    connect(horizontalSlider, &QSlider::actionTriggered, this, [this](int action) {
        // The signal comes before the slider takes its new value, so a refresh made right here
        // would read the old one; the timer reads it later. Drags arrive through sliderMoved
        // instead.
        if (action != QAbstractSlider::SliderMove)
            sliderDelay.start();
    });
    // Letting go shows the last position at once. With the timer idle, that position has been
    // drawn already.
    connect(horizontalSlider, &QSlider::sliderReleased, this, [this] {
        if (sliderDelay.isActive()) {
            sliderDelay.stop();
            refresh();
        }
    });
    // Matches slots to children by object name, so it must follow the creation and naming of the
    // controls.
    QMetaObject::connectSlotsByName(this);
}

vxGraphics ImageForm::originalOf(const vxGraphics &picture)
{
    vxGraphics original;
    auto *holder = picture ? dynamic_cast<GraphicsBaseData *>(picture.data()) : nullptr;
    // One step back is enough for pictures prepared here: refresh() links the source, which
    // setPicture() has already resolved through this function.
    if (holder && holder->link(OriginalLink, original) && isPictData(original))
        return original;
    return picture;
}

void ImageForm::setPicture(const vxGraphics &picture, QPair<int, int> processing, bool asItIs)
{
    sourcePicture = originalOf(picture);
    handedPicture = asItIs ? picture : vxGraphics();
    handedPair = processing;
    // Setting the channel box emits its change signal; without the flag, its slot would refresh
    // while the form is still being set up.
    settingUp = true;
    horizontalSlider->setValue(processing.second);
    // An odd channel is bounded here and the slider bounds the radius, but handedPair keeps the
    // raw values. A pair of (2, 60) gives controls at (2, 50), which no longer match, so the
    // picture is prepared anew.
    channelCombo->setCurrentIndex(qBound(0, processing.first, 3));
    settingUp = false;
    sliderDelay.stop();
    refresh();
}

void ImageForm::reset()
{
    settingUp = true;
    channelCombo->setCurrentIndex(0);
    horizontalSlider->setValue(0);
    settingUp = false;
    // A timer left running would refresh later and fill the result that is emptied below.
    sliderDelay.stop();
    refresh();
    // The preview shows the plain source while the result is empty. The source stays, so moving a
    // control afterwards prepares a result again.
    resultPicture = vxGraphics();
}

void ImageForm::refresh()
{
    ++refreshes;
    const QPair<int, int> pair(channelCombo->currentIndex(), horizontalSlider->value());
    if (!sourcePicture) {
        resultPicture = vxGraphics();
        imageLabel->clear();
        return;
    }
    // The picture handed over already is what its pair says: untouched, it goes back as it was.
    if (handedPicture && pair == handedPair && PictData::processing(handedPicture) == pair) {
        resultPicture = handedPicture;
    } else {
        resultPicture = PictData::blurredCopy(sourcePicture, pair);
        // The pair (0, 0) drops no colour and blurs nothing, so no way back to the source is
        // needed. With (1, 8), the link lets a later opening start from the full colours.
        if (pair != qMakePair(0, 0))
            resultPicture.as<GraphicsBaseData>()->setLink(OriginalLink, sourcePicture);
    }
    const QImage &image = PictData::image(resultPicture);
    imageLabel->setPixmap(QPixmap::fromImage(image));
    // The label is in no layout, so nothing else gives it the picture's size.
    imageLabel->resize(image.size());
    scrollAreaWidgetContents->setMinimumSize(image.size());
}

vxGraphics ImageForm::result()
{
    // Asked for within 40 ms of a move, the result would otherwise still have the previous radius.
    if (sliderDelay.isActive()) {
        sliderDelay.stop();
        refresh();
    }
    return resultPicture;
}

void ImageForm::on_horizontalSlider_sliderMoved(int)
{
    if (!settingUp)
        sliderDelay.start();
}

void ImageForm::on_channelCombo_currentIndexChanged(int)
{
    if (settingUp)
        return;
    // The refresh below reads the slider too, so a waiting one would only repeat the work.
    sliderDelay.stop();
    refresh();
}

// ---- SourceImagesForm ------------------------------------------------------------------------

const QString SourceImagesForm::imageFilter = QStringLiteral(
    "All Images (*.bmp *.png *.jpg);;Image Files (*.bmp);; PNG Files (*.png);; Jpeg (*.jpg)");

std::function<QString(QWidget *, const QString &, const QString &, const QString &)>
    SourceImagesForm::askImageFile =
        [](QWidget *parent, const QString &title, const QString &folder, const QString &filter) {
            return QFileDialog::getOpenFileName(parent, title, folder, filter, nullptr,
                                                QFileDialog::DontUseNativeDialog);
        };

SourceImagesForm::SourceImagesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SourceImagesForm"));
    resize(741, 670);
    setWindowTitle(tr("Form"));
    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    imageForm = new ImageForm(this);
    imageForm->setObjectName(QStringLiteral("imageForm"));
    column->addWidget(imageForm, 100);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 12, 12, 12);
    // The object name ties each button to its on_..._clicked slot. Without auto-default, Enter
    // does not press a button by accident, and without focus a click leaves the keyboard where it
    // was.
    auto button = [this](const char *name, const QString &text) {
        auto *made = new QPushButton(text, this);
        made->setObjectName(QLatin1String(name));
        made->setFocusPolicy(Qt::NoFocus);
        made->setAutoDefault(false);
        return made;
    };
    resetButton = button("resetButton", tr("Reset"));
    loadButton = button("loadButton", tr("Load"));
    cancelButton = button("cancelButton", tr("Cancel"));
    applyButton = button("applyButton", tr("Apply"));
    row->addWidget(resetButton);
    row->addWidget(loadButton);
    row->addStretch(1);
    row->addWidget(cancelButton);
    row->addWidget(applyButton);
    column->addLayout(row);
    QMetaObject::connectSlotsByName(this);
}

void SourceImagesForm::setPicture(const vxGraphics &picture, QPair<int, int> processing)
{
    imageForm->setPicture(picture, processing);
    current = picture;
}

void SourceImagesForm::on_applyButton_clicked()
{
    accept();
}

void SourceImagesForm::on_cancelButton_clicked()
{
    reject();
}

void SourceImagesForm::on_resetButton_clicked()
{
    imageForm->reset();
}

QString SourceImagesForm::startFolder()
{
    const QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    const QString folder =
        store
            .value(QStringLiteral("source_image_path"),
                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
            .toString();
    // The Pictures folder is taken only when the key is absent. A stored path that is no longer a
    // folder leads to home, not to Pictures.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QDir::homePath();
    return folder;
}

void SourceImagesForm::on_loadButton_clicked()
{
    const QString path = askImageFile(this, tr("Load image"), startFolder(), imageFilter);
    if (path.isEmpty())
        return;
    QImage image;
    QString reason;
    // A file that fails leaves the picture, the controls and the result as they were.
    if (!readCheckedPicture(path, image, reason) || image.isNull()) {
        qWarning().noquote() << QStringLiteral("Can't open ") + path;
        return;
    }
    const QSize size = PictData::image(current).size();
    // The loaded image takes the size of the picture the dialog was opened with, even if that
    // distorts it: 1000x1000 loaded over 800x600 becomes 800x600. Loading does not change
    // `current`, so a second load is fitted to the same size.
    if (current && !size.isEmpty() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const vxGraphics loaded =
        PictData::create(image, PictData::hResolution(current), PictData::vResolution(current));
    // Passing false leaves no handed picture, so the result is a prepared copy even at (0, 0).
    imageForm->setPicture(loaded, PictData::processing(loaded), false);
}
