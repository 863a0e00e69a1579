#include "presets/ProjectWizard.h"

#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "presets/PictureIntake.h"
#include "presets/PresetKinds.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsFrame.h"
#include "presets/PresetsWidget.h"
#include "project/NewProjectWizard.h"
#include "project/vProjectHandler.h"
#include "strokes/StrokesGroupData.h"

#include "ui_ProjectWizard.h"

#include <QButtonGroup>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <mutex>

const QString ProjectWizard::SourceImagePathKey = QStringLiteral("source_image_path");

namespace {

ProjectWizardAskers &defaultAskers()
{
    static ProjectWizardAskers askers = ProjectWizardAskers::dialogs();
    return askers;
}

// The user-interface settings store.
struct WizardUiStore : QSettings
{
    WizardUiStore() : QSettings(QStringLiteral("tessarin_config"), QStringLiteral("project_config"))
    {}
};

// The resolution a picture is taken at: its own, except that a picture at 72 dpi that would be
// more than 200 mm on a side is a screen picture without a print resolution, taken at 300.
int takenDpi(const QImage &image)
{
    const int dpi = int(std::lround(image.dotsPerMeterX() * 0.0254));
    if (dpi != 72)
        return dpi;
    const double widthMm = image.width() * 1000.0 / image.dotsPerMeterX();
    const double heightMm = image.height() * 1000.0 / qMax(1, image.dotsPerMeterY());
    return widthMm > 200.0 || heightMm > 200.0 ? 300 : dpi;
}

// The picture's own size in millimetres, the fraction kept: a size cut to whole millimetres
// makes a page narrower than the picture (2480 px at 300 dpi is 209.97 mm, not 209), and the
// picture is then squeezed onto it.
QSizeF pictureSizeMm(const vxGraphics &picture)
{
    const double dpi = PictData::hResolution(picture) * 72.0;
    if (!picture || !(dpi > 0.0))
        return QSizeF();
    return QSizeF(PictData::image(picture).size()) * (25.4 / dpi);
}

// The composite picture of the document installed on the hub's canvas, or null.
vxGraphics currentDocumentPicture()
{
    const vCanvasLink *link = hub()->canvasLink();
    return link ? DocumentData::docPict(link->document()) : vxGraphics();
}

// The wizard as the project handler runs it.
class HandlerWizard : public vNewProjectWizard
{
public:
    explicit HandlerWizard(bool newProject) : wizard(newProject) {}

    void setImage(const QImage &image) override { wizard.setImage(image); }
    void setProjectParams(const QSizeF &sizeMm, int dpi, bool keepAspect) override
    {
        wizard.setProjectParams(sizeMm, dpi, keepAspect);
    }
    void setTitle(const QString &title) override { wizard.setWindowTitle(title); }
    bool run() override { return wizard.exec() == QDialog::Accepted; }
    bool isNewProject() const override { return wizard.newProject; }
    bool isImageChosen() const override { return wizard.imageChosen; }
    vxGraphics preset() const override { return wizard.preset(); }
    QList<vxGraphics> presetTemplates() const override
    {
        return PresetTemplateData::cloneTemplates(wizard.preset());
    }
    QSizeF projectSize() override { return wizard.projectSize(); }
    int projectResolution() override { return wizard.projectResolution(); }
    vxGraphics placedPicture() override { return wizard.placedPicture(); }
    vxGraphics strokesGroup() const override { return wizard.strokesGroup(); }

private:
    ProjectWizard wizard;
};

} // namespace

static void initWizardResources()
{
    Q_INIT_RESOURCE(wizard);
}

void registerProjectWizard()
{
    static std::once_flag once;
    std::call_once(once, [] {
        initWizardResources();
        registerPresetKinds();
    });
    setNewProjectWizardMaker(
        [](bool newProject) { return std::make_unique<HandlerWizard>(newProject); });
}

ProjectWizardAskers ProjectWizardAskers::dialogs()
{
    ProjectWizardAskers askers;
    askers.chooseImageFiles = [](QWidget *parent, const QString &folder) {
        QFileDialog dialog(parent, QStringLiteral("Load image"), folder,
                           QStringLiteral("All Images (*.bmp *.png *.jpg *.jpeg);;Image Files "
                                          "(*.bmp);;PNG Files (*.png);;Jpeg (*.jpg *.jpeg)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        if (dialog.exec() != QDialog::Accepted)
            return QStringList();
        return dialog.selectedFiles();
    };
    askers.warn = [](QWidget *parent, const QString &text) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok,
                        parent);
        box.exec();
    };
    return askers;
}

void ProjectWizard::setDefaultAskers(const ProjectWizardAskers &askers)
{
    const ProjectWizardAskers dialogs = ProjectWizardAskers::dialogs();
    ProjectWizardAskers &stored = defaultAskers();
    stored.chooseImageFiles =
        askers.chooseImageFiles ? askers.chooseImageFiles : dialogs.chooseImageFiles;
    stored.warn = askers.warn ? askers.warn : dialogs.warn;
}

ProjectWizard::ProjectWizard(bool isNew, QWidget *parent)
    : QDialog(parent), newProject(isNew), ui(new Ui::ProjectWizard), ask(defaultAskers()),
      strokes(FreeMeshData::create())
{
    initWizardResources();
    ui->setupUi(this);
    ui->stackedWidget->setFocus();
    ui->stackedWidget->setCurrentIndex(0);

    ui->presetsFrame->loadBuiltInPackages(2);
    connect(ui->presetsFrame, &PresetsFrame::presetSelected, this,
            &ProjectWizard::_preset_selected);
    connect(ui->presetsFrame, &PresetsFrame::presetCanceled, this,
            &ProjectWizard::_preset_canceled);
    connect(ui->imagePreview, &WizardImagePreviewForm::selectImage, this,
            &ProjectWizard::_image_select);
    followShownPreset();
    emit hub()->iconSizeChanged(ui->iconSizeSlider->value());
    setAcceptDrops(true);

    // An addition needs a document to add to; without one (or without its page picture) the
    // wizard makes a new project.
    const vxGraphics documentPicture = newProject ? vxGraphics() : currentDocumentPicture();
    if (!documentPicture)
        newProject = true;
    if (newProject) {
        updateButtons();
    } else {
        setPicture(documentPicture);
        setFormEnabled(false);
    }
    ui->projectParams->setResampleChecked(true);

    dots = new QButtonGroup(this);
    dots->setExclusive(true);
    dots->addButton(ui->navbtnParameters);
    dots->addButton(ui->navbtnPresets);

    if (vProjectHandler *handler = vProjectHandler::instance())
        handler->disableFileDrops();

    // Return ends an edit of the page form; as a dialog's default button, Ok (or a page arrow)
    // would also take it and finish the wizard halfway.
    for (QPushButton *button : {ui->backButton, ui->nextButton, ui->finishButton})
        button->setAutoDefault(false);
    ui->finishButton->hide();
    slideDuration = 500;
    slideEasing = QEasingCurve::OutQuart;
    QTimer::singleShot(100, this, &ProjectWizard::_update_geometry);
}

ProjectWizard::~ProjectWizard()
{
    // A form's edges hold it as their parent: it is taken apart, or it keeps itself alive.
    if (strokes)
        strokes->dispose();
    if (vProjectHandler *handler = vProjectHandler::instance())
        handler->enableFileDrops();
    delete ui;
}

PresetsFrame *ProjectWizard::presetsFrame() const
{
    return ui->presetsFrame;
}

void ProjectWizard::setFormEnabled(bool enabled)
{
    ui->projectParams->setEnabled(enabled);
}

// Taking pictures ------------------------------------------------------------------------------

void ProjectWizard::setImage(const QImage &image)
{
    applyImage(image);
}

void ProjectWizard::setProjectParams(const QSizeF &size, int dpi, bool keepAspect)
{
    ui->projectParams->setResampleChecked(false);
    ui->projectParams->setParams(size, dpi, keepAspect);
    ui->projectParams->setResampleChecked(true);
}

void ProjectWizard::setPicture(const vxGraphics &picture)
{
    if (!isPictData(picture))
        return;
    // A picture of its own that shares the pixels: placing it on the page must not move or
    // rescale the document's picture.
    pict = BigPictData::create(PictData::image(picture), PictData::hResolution(picture),
                               PictData::vResolution(picture));
    source = PictData::image(pict);
    ui->imagePreview->setImage(source);
    const double mmPerPixel = 25.4 / PictData::dpi(pict);
    ui->projectParams->setParams(QSizeF(source.size()) * mmPerPixel, PictData::dpi(pict), true);
    ui->dropLabel->hide();
    updateButtons();
}

vxGraphics ProjectWizard::pictureOnWhitePage(const QImage &image, double factor)
{
    const int dpi = takenDpi(image);
    const vxGraphics taken = PictData::create(image, dpi / 72.0, dpi / 72.0);
    const QSizeF points = taken.as<GraphicsBaseData>()->boundingRect().size();
    const QSizeF pixels = points * factor;
    const QSize size = PictureIntake::boundedPixelSize(pixels);
    if (size.isEmpty()) {
        ask.warn(this, QStringLiteral("The picture would be %1 x %2 pixels at the project's "
                                      "resolution: more than a picture may have.")
                           .arg(std::round(pixels.width()))
                           .arg(std::round(pixels.height())));
        return vxGraphics();
    }
    QImage white(size, QImage::Format_ARGB32);
    white.fill(Qt::white);
    {
        QPainter painter(&white);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(white.rect()), image);
    }
    return BigPictData::create(white, factor, factor);
}

bool ProjectWizard::applyImage(const QImage &image)
{
    if (image.isNull())
        return false;
    const int page = ui->stackedWidget->currentIndex();
    if (page != 0) {
        // Pages that take pictures of their own receive them through the hub; the wizard's own
        // picture stays.
        emit hub()->imageDroppedToWizard(page, image);
        updateButtons();
        return true;
    }

    const int dpi = takenDpi(image);
    const double factor = dpi / 72.0;
    vxGraphics picture;
    if (newProject) {
        picture = BigPictData::create(image, factor, factor);
    } else {
        VeilmarkProjectData &record = hub()->projectData;
        ui->projectParams->readParams(record);
        picture = pictureOnWhitePage(image, record.dpi / 72.0);
        if (!picture)
            return false;
        setFormEnabled(true);
        ui->projectParams->setResampleChecked(true);
        ui->projectParams->setResolutionEnabled(false);
    }
    source = image;
    pict = picture;
    ui->imagePreview->setImage(source);
    // A new project's fields show whole millimetres, as a picture opened as a project gets, and
    // its page stays the picture's exact size while they do (projectSize). A picture added to a
    // project has no such page behind the fields: they show its size as it is.
    const QSizeF shownMm = newProject ? QSizeF(PictData::sizeMm(pict)) : pictureSizeMm(pict);
    ui->projectParams->setParams(shownMm, PictData::dpi(pict), true);
    ui->dropLabel->hide();
    ui->dropImage->hide();
    updateButtons();
    return true;
}

bool ProjectWizard::loadImageFile(const QString &fileName)
{
    QImage image;
    QString why;
    QString damage;
    if (!PictureIntake::readFile(fileName, image, &why, &damage)) {
        ask.warn(this, QStringLiteral("Can't load image:\n%1").arg(why));
        return false;
    }
    const QString tooSmall = PictureIntake::pageRefusal(image);
    if (!tooSmall.isEmpty()) {
        ask.warn(this, QStringLiteral("Can't load image:\n%1\n%2").arg(fileName, tooSmall));
        return false;
    }
    if (!damage.isEmpty())
        ask.warn(this, QStringLiteral("%1 is damaged: parts of the picture may be missing or "
                                      "grey.\nThe decoder reports: %2")
                           .arg(fileName, damage));
    if (!applyImage(image))
        return false;
    path = fileName;
    updateButtons();
    return true;
}

bool ProjectWizard::handleDroppedImage(const QMimeData *data)
{
    QImage image;
    if (!pictureFromMimeData(data, image, nullptr, PictureIntake::readBytes) || !applyImage(image))
        return false;
    imageChosen = true;
    return true;
}

bool ProjectWizard::handleDroppedUrls(const QMimeData *data)
{
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return false;
    const QFileInfo file(urls.first().toLocalFile());
    const QByteArray suffix = file.suffix().toLower().toLatin1();
    if (suffix.isEmpty() || !QImageReader::supportedImageFormats().contains(suffix))
        return false;
    if (!loadImageFile(file.absoluteFilePath()))
        return false;
    imageChosen = true;
    return true;
}

void ProjectWizard::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data && (data->hasFormat(QStringLiteral("text/uri-list")) || data->hasImage()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ProjectWizard::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    bool taken = false;
    if (data && data->hasImage())
        taken = handleDroppedImage(data);
    else if (data && data->hasFormat(QStringLiteral("text/uri-list")))
        taken = handleDroppedUrls(data);
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ProjectWizard::_image_select()
{
    WizardUiStore store;
    QString fallback = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (fallback.isEmpty() || !QFileInfo(fallback).isDir())
        fallback = QDir::homePath();
    QString folder = store.value(SourceImagePathKey, fallback).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();

    const QStringList files = ask.chooseImageFiles(this, folder);
    if (files.isEmpty())
        return;
    store.setValue(SourceImagePathKey, QFileInfo(files.first()).absolutePath());
    if (loadImageFile(files.first()))
        imageChosen = true;
}

void ProjectWizard::on_dropLabel_linkActivated(const QString &)
{
    _image_select();
}

// Results ------------------------------------------------------------------------------------

int ProjectWizard::projectResolution()
{
    return ui->projectParams->readParams(hub()->projectData);
}

QSizeF ProjectWizard::projectSize()
{
    VeilmarkProjectData &record = hub()->projectData;
    ui->projectParams->readParams(record);
    const QSizeF shown(record.width, record.height);
    // The fields show the picture's size in whole millimetres, as a picture opened as a project
    // gets. While a new project's fields still show that at the picture's resolution, the page is
    // the picture's own size to the last fraction: the picture then lies on it pixel for pixel
    // instead of being resampled to a page a fraction of a millimetre short. A page added to a
    // project keeps the project's size.
    if (!newProject || !pict || record.dpi != PictData::dpi(pict))
        return shown;
    if (shown == QSizeF(PictData::sizeMm(pict)))
        return pictureSizeMm(pict);
    return shown;
}

QSize ProjectWizard::pagePixels()
{
    return PictureIntake::pagePixels(projectSize(), projectResolution());
}

vxGraphics ProjectWizard::placedPicture()
{
    VeilmarkProjectData &record = hub()->projectData;
    ui->projectParams->readParams(record);
    if (!pict)
        return pict;
    const QSizeF page = projectSize();
    PictData::setResolution(pict, record.dpi / 72.0);
    auto *base = pict.as<GraphicsBaseData>();
    // A page of the picture's own size takes it as it is: a fit to the page in points (whose
    // millimetre is rounded) would scale it by a hair, and the page's picture would be resampled.
    if (page == pictureSizeMm(pict)) {
        base->changeTransform(QTransform());
        return pict;
    }
    const QRectF target(0, 0, page.width() * DocumentData::PointsPerMm,
                        page.height() * DocumentData::PointsPerMm);
    QTransform fit;
    if (QTransform::quadToQuad(rectCorners(base->boundingRect()), rectCorners(target), fit))
        base->changeTransform(fit);
    return pict;
}

void ProjectWizard::accept()
{
    // Refused here, before anything of the page's size is made.
    if (pagePixels().isEmpty()) {
        VeilmarkProjectData &record = hub()->projectData;
        ask.warn(this, QStringLiteral("A page of %1 x %2 mm at %3 dpi is larger than a picture "
                                      "may be. Choose a smaller page or a lower resolution.")
                           .arg(record.width)
                           .arg(record.height)
                           .arg(record.dpi));
        return;
    }
    QDialog::accept();
}

void ProjectWizard::reject()
{
    QDialog::reject();
}

// Presets and multipliers -----------------------------------------------------------------------

void ProjectWizard::_preset_canceled()
{
    const bool wasChosen = bool(chosenPreset);
    chosenPreset = vxGraphics();
    updateButtons();
    // Nothing is left drawn as chosen.
    if (wasChosen)
        emit ui->presetsFrame->requestUnselectItems();
}

void ProjectWizard::followShownPreset()
{
    PresetsFrame *frame = ui->presetsFrame;
    const auto takeShown = [this](PresetsWidget *widget) {
        const vxGraphics shown =
            widget ? widget->presetOf(widget->list()->currentItem()) : vxGraphics();
        if (!shown)
            _preset_canceled();
        else if (shown != chosenPreset)
            _preset_selected(shown);
    };
    for (int i = 0; i < frame->tabCount(); ++i) {
        PresetsWidget *widget = frame->presetsWidget(i);
        if (!widget)
            continue;
        // Keys move the current tile as a click does: the tile drawn as current is the chosen
        // one, in the tab that shows.
        connect(widget->list(), &QListWidget::currentItemChanged, this, [=] {
            if (frame->tabs()->currentWidget() == widget)
                takeShown(widget);
        });
    }
    connect(frame->tabs(), &QTabWidget::currentChanged, this, [=](int index) {
        // A list may hold a current tile it never drew as chosen (the view makes its first row
        // current as rows come in): it is drawn chosen now, or the first is.
        PresetsWidget *widget = frame->presetsWidget(index);
        if (widget && widget->list()->count() > 0)
            widget->list()->setCurrentRow(qMax(0, widget->list()->currentRow()));
        takeShown(widget);
    });
    // The first tile of the first package is drawn as chosen from the start, and is: Ok on the
    // picture's page gives the engraving Ok on the presets page gives.
    if (PresetsWidget *first = frame->presetsWidget(frame->tabs()->currentIndex())) {
        if (first->list()->count() > 0)
            first->list()->setCurrentRow(0);
        takeShown(first);
    }
}

void ProjectWizard::_preset_selected(vPresetTemplate preset)
{
    // A row that named no preset gives a null handle: nothing was chosen.
    if (!PresetTemplateData::fromHandle(preset))
        return;
    chosenPreset = preset;
    const QRectF form = pict ? pict.as<GraphicsBaseData>()->boundingRect() : QRectF(0, 0, 100, 100);
    const vxGraphics group = FreeMeshData::create(form);
    StrokesGroupData::fromHandle(group)->addTemplates(
        PresetTemplateData::cloneTemplates(preset).toVector(), false);
    if (strokes)
        strokes->dispose();
    strokes = group;
    updateButtons();
}

void ProjectWizard::on_intervalEdit_valueChanged(double)
{
    StrokesGroupData *group = StrokesGroupData::fromHandle(strokes);
    group->setIntervalMul(ui->intervalEdit->value());
    group->setThicknessMul(ui->thicknessEdit->value());
}

void ProjectWizard::on_thicknessEdit_valueChanged(double)
{
    StrokesGroupData::fromHandle(strokes)->setThicknessMul(ui->thicknessEdit->value());
}

void ProjectWizard::on_angleEdit_valueChanged(double)
{
    StrokesGroupData::fromHandle(strokes)->setRotationMul(-ui->angleEdit->value());
}

void ProjectWizard::on_iconSizeSlider_sliderMoved(int position)
{
    emit hub()->iconSizeChanged(position);
}

void ProjectWizard::_parameters_changed()
{
    if (!pict)
        return;
    PictData::setResolution(pict, ui->projectParams->readParams(hub()->projectData) / 72.0);
}

void ProjectWizard::_page_num_enabled(int page, bool enabled)
{
    if (page == ui->stackedWidget->currentIndex())
        ui->nextButton->setVisible(enabled);
}

void ProjectWizard::on_buttonAddToExistingProject_clicked(bool)
{
    const vxGraphics documentPicture = currentDocumentPicture();
    if (!documentPicture)
        return;
    newProject = false;
    applyImage(PictData::image(documentPicture));
    setFormEnabled(false);
}

void ProjectWizard::on_buttonCreateNewProject_clicked(bool)
{
    newProject = true;
    setFormEnabled(true);
}

// Pages --------------------------------------------------------------------------------------

void ProjectWizard::on_backButton_clicked()
{
    StrokesGroupData::requestPaintCancel();
    const int current = ui->stackedWidget->currentIndex();
    if (current > 0)
        slideToPage(current - 1, 2);
    ui->backButton->hide();
}

void ProjectWizard::on_nextButton_clicked()
{
    StrokesGroupData::requestPaintCancel();
    const int current = ui->stackedWidget->currentIndex();
    if (current < ui->stackedWidget->count() - 1)
        slideToPage(current + 1, 2);
    ui->nextButton->hide();
}

void ProjectWizard::on_finishButton_clicked()
{
    StrokesGroupData::requestPaintCancel();
    accept();
}

void ProjectWizard::on_navbtnPresets_clicked(bool)
{
    slideToPage(1, 2);
    ui->nextButton->hide();
}

void ProjectWizard::on_navbtnParameters_clicked(bool)
{
    slideToPage(0, 2);
    ui->backButton->hide();
}

void ProjectWizard::slideToPage(int index, int direction)
{
    const int count = ui->stackedWidget->count();
    if (index > count - 1) {
        direction = 1;
        index %= count;
    } else if (index < 0) {
        direction = 0;
        index = (index + count) % count;
    }
    slideToWidget(ui->stackedWidget->widget(index), direction);
}

void ProjectWizard::slideToWidget(QWidget *page, int direction)
{
    if (sliding || !page)
        return;
    sliding = true;
    QStackedWidget *stack = ui->stackedWidget;
    const int now = stack->currentIndex();
    const int next = stack->indexOf(page);
    if (now == next) {
        sliding = false;
        return;
    }
    if (direction == 2)
        direction = next > now ? 1 : 0;

    const int width = stack->frameRect().width();
    const int height = stack->frameRect().height();
    page->setGeometry(0, 0, width, height);
    const QPoint shift(direction == 0 ? width : -width, 0);

    QWidget *outgoing = stack->widget(now);
    const QPoint outgoingAt = outgoing->pos();
    const QPoint incomingAt = page->pos();
    positionBefore = outgoingAt;
    page->move(incomingAt - shift);
    page->show();
    page->raise();

    auto *leave = new QPropertyAnimation(outgoing, "pos");
    leave->setDuration(slideDuration);
    leave->setEasingCurve(QEasingCurve::Type(slideEasing));
    leave->setStartValue(outgoingAt);
    leave->setEndValue(outgoingAt + shift);
    auto *enter = new QPropertyAnimation(page, "pos");
    enter->setDuration(slideDuration);
    enter->setEasingCurve(QEasingCurve::Type(slideEasing));
    enter->setStartValue(incomingAt - shift);
    enter->setEndValue(incomingAt);

    // One group at a time; the finished one is deleted when the next slide starts.
    delete slide;
    slide = new QParallelAnimationGroup(this);
    slide->addAnimation(leave);
    slide->addAnimation(enter);
    connect(slide, &QParallelAnimationGroup::finished, this, &ProjectWizard::animationDoneSlot);
    pageBefore = now;
    pageAfter = next;
    slide->start(QAbstractAnimation::KeepWhenStopped);
}

void ProjectWizard::animationDoneSlot()
{
    QStackedWidget *stack = ui->stackedWidget;
    stack->setCurrentIndex(pageAfter);
    QWidget *outgoing = stack->widget(pageBefore);
    outgoing->hide();
    outgoing->move(positionBefore);
    sliding = false;
    updateButtons();
    emit animationFinished();
}

void ProjectWizard::updateButtons()
{
    const bool image = !source.isNull();
    const int current = ui->stackedWidget->currentIndex();
    if (current == 0) {
        ui->backButton->hide();
        ui->nextButton->setVisible(image);
        ui->finishButton->setVisible(image && newProject);
        ui->navbtnParameters->setChecked(true);
    } else if (current == 1) {
        ui->backButton->show();
        ui->nextButton->hide();
        ui->finishButton->show();
        ui->navbtnPresets->setChecked(true);
    }
    if (current >= lastPage)
        ui->nextButton->hide();
    ui->navigatorWidget->setVisible(image && newProject);
}

void ProjectWizard::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    _update_geometry();
}

void ProjectWizard::_update_geometry()
{
    const int w = width();
    const int h = height();
    ui->contentWidget->setGeometry(0, 0, w, h);
    QPushButton *back = ui->backButton;
    back->setGeometry(0, 240, back->width(), h - 480);
    QPushButton *next = ui->nextButton;
    next->setGeometry(w - 1 - back->width(), 240, back->width(), h - 480);
    QWidget *navigator = ui->navigatorWidget;
    navigator->move(ui->stackedWidget->width() / 2 - navigator->width() / 2, 0);
    QWidget *buttons = ui->buttonFrame;
    buttons->move(ui->bottomWidget->width() - ui->rightParametersFrame->width() / 2 -
                      buttons->width() / 2,
                  0);
}
