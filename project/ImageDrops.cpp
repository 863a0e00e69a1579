#include "project/UndoCommands.h"
#include "project/vProjectHandler.h"

#include "canvas/vGLWidget.h"
#include "meshes/HiddenLayerData.h"
#include "model/AppLog.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/PictureMeasure.h"
#include "model/VeilmarkProjectData.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"

#include <QDir>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

namespace {

// Dots per metre of 72 dpi, the resolution at which a picture's pixel is one document point.
constexpr double DotsPerMetreAt72 = 72.0 / 0.0254;

// A file keeps its resolution as whole dots per metre, so 300 dpi is stored as 11811 (299.9994
// dpi). A stored value that the page's own resolution rounds to is taken as the page's: read
// literally it would shrink the picture by a few millionths, blurring it through a resample of
// the whole page where a plain copy is exact.
double pixelsPerPoint(int dotsPerMetre, double pagePixelsPerPoint)
{
    const double stored = dotsPerMetre / DotsPerMetreAt72;
    if (pagePixelsPerPoint > 0.0 &&
        std::abs(dotsPerMetre - pagePixelsPerPoint * DotsPerMetreAt72) <= 0.5)
        return pagePixelsPerPoint;
    return stored;
}

// The four dropCorners of a rectangle (QPolygonF of a rectangle closes it with a fifth point, which
// quadToQuad refuses).
QPolygonF dropCorners(const QRectF &rect)
{
    return QPolygonF({rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()});
}

// Replace Current: the section's own picture and the document's single-workspace flag, which
// shows the new picture, change in one step and go back together.
class commReplaceSource : public commChangeSourcePict
{
public:
    commReplaceSource(const vxGraphics &section, const vxGraphics &picture, bool singleBefore,
                      vGLWidget *canvas)
        : commChangeSourcePict(QStringLiteral("Replace Source"), section, picture, canvas),
          singleBefore(singleBefore)
    {
    }

protected:
    void redoChange() override
    {
        // The document is the canvas's: holding it here would keep a replaced document alive.
        DocumentData::setSingleWorkspace(canvas->document(), false);
        commChangeSourcePict::redoChange();
    }
    void undoChange() override
    {
        commChangeSourcePict::undoChange();
        DocumentData::setSingleWorkspace(canvas->document(), singleBefore);
    }

private:
    bool singleBefore;
};

} // namespace

void vProjectHandler::connectImageDrops()
{
    vEnvironment *env = hub();
    connect(env, &vEnvironment::imageDroppedToWorkspace, this,
            &vProjectHandler::_image_dropped_to_workspace);
    connect(env, &vEnvironment::imageObjectDroppedToWorkspace, this,
            &vProjectHandler::_image_object_dropped_to_workspace);
    connect(env, &vEnvironment::newVeilmarkProjectRequest, this,
            &vProjectHandler::_new_veilmark_project_request);
}

void vProjectHandler::_image_dropped_to_workspace(QString path)
{
    QImage image;
    QString why;
    const bool read = pictureFileReader ? pictureFileReader(path, image, &why)
                                        : readMeasuredPictureFile(path, image, &why);
    if (!read || image.isNull()) {
        appendLog(QStringLiteral("Can't open ") + path);
        if (ask.warn) {
            ask.warn(QStringLiteral("%1 could not be read.\n%2")
                         .arg(QDir::toNativeSeparators(path), why));
        }
        return;
    }
    // A scan is laid on the page at the size it was scanned at: its pixels per point are its
    // dots per inch over 72.
    const vxGraphics composite =
        glWidget ? DocumentData::docPict(glWidget->document()) : vxGraphics();
    placeDroppedPicture(
        image,
        pixelsPerPoint(image.dotsPerMeterX(), composite ? PictData::hResolution(composite) : 0.0),
        pixelsPerPoint(image.dotsPerMeterY(), composite ? PictData::vResolution(composite) : 0.0));
}

void vProjectHandler::_image_object_dropped_to_workspace(QImage image)
{
    // Image data carries no resolution of its own worth trusting: one pixel a point.
    placeDroppedPicture(image, 1.0, 1.0);
}

void vProjectHandler::placeDroppedPicture(const QImage &image, double hFactor, double vFactor)
{
    if (!glWidget)
        return;
    if (image.isNull() || !withinPictureBounds(image.size())) {
        if (ask.warn)
            ask.warn(QStringLiteral("The dropped picture cannot be used."));
        return;
    }
    if (workspaceShown == 0) {
        _action_wizard_exec(true, image);
        return;
    }

    // A working layer has no picture of its own: the picture goes to the section that holds it,
    // whose picture the strokes inside sample.
    vxGraphics section;
    if (glWidget->activeLayer(section)) {
        while (section && !isSection(section))
            section = section.as<GraphicsBaseData>()->parent();
    }
    const vxGraphics document = glWidget->document();
    const bool onSection = isSection(section) && DocumentData::docPict(document);
    if (!placeImageAsker) {
        appendLog(QStringLiteral("No place-image dialog is registered."));
        return;
    }
    const int choice = placeImageAsker(onSection, onSection);
    if (choice == 1) {
        if (maybeSave())
            _action_wizard_exec(true, image);
        return;
    }
    if ((choice != 2 && choice != 3) || !onSection)
        return;

    const double h = std::isfinite(hFactor) && hFactor > 0.0 ? hFactor : 1.0;
    const double v = std::isfinite(vFactor) && vFactor > 0.0 ? vFactor : 1.0;
    const vxGraphics page =
        DocumentData::pictureOnPage(document, PictData::create(image, h, v));
    if (!page) {
        if (ask.warn)
            ask.warn(QStringLiteral("There is not enough memory for this picture."));
        return;
    }
    if (choice == 2) {
        // The selection stays what it was: announcing it again would have every panel rebuild
        // for it, which cost more than laying the picture on the page.
        glWidget->pushUndoCommand(new commReplaceSource(section, page,
                                                        DocumentData::singleWorkspace(document),
                                                        glWidget),
                                  false);
        emit hub()->commandExecuted();
        emit hub()->transactionFinished();
        return;
    }
    const vxGraphics layer = LrSectionData::create(QStringLiteral("Layer"));
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        LrSectionData::setSourcePict(layer, page);
        page->markChanged();
    }
    glWidget->pushUndoCommand(new commAddToModel(QStringLiteral("Create Layer"),
                                                 DocumentData::model(document), layer, glWidget),
                              true);
    glWidget->selectObjects({layer}, true);
    emit hub()->transactionFinished();
}

// The hidden-image project ---------------------------------------------------------------------

QString vProjectHandler::veilmarkRecordProblem(const VeilmarkProjectData *data)
{
    if (!data)
        return QStringLiteral("There is no hidden-image project to make.");
    if (!(data->width > 0.0) || !(data->height > 0.0) || !std::isfinite(data->width) ||
        !std::isfinite(data->height) || data->dpi <= 0) {
        return QStringLiteral("The hidden-image page (%1 x %2 mm at %3 dpi) cannot be made.")
            .arg(data->width)
            .arg(data->height)
            .arg(data->dpi);
    }
    const double side = data->dpi / 25.4;
    const double w = std::ceil(data->width * side);
    const double h = std::ceil(data->height * side);
    if (!(w <= maxPictureSide && h <= maxPictureSide) ||
        !withinPictureBounds(QSize(int(w), int(h)))) {
        return QStringLiteral("The hidden-image page (%1 x %2 mm at %3 dpi) is too large.")
            .arg(data->width)
            .arg(data->height)
            .arg(data->dpi);
    }
    if (data->sourceImage.isNull() || data->hiddenImage.isNull())
        return QStringLiteral("The hidden-image project needs a visible and a hidden picture.");
    return QString();
}

int vProjectHandler::hiddenPictureFactor(const QImage &hidden)
{
    // Whole steps of 72 dpi (96 dpi gives 1, 150 gives 2); below 72 dpi still one pixel a point,
    // not a picture of no size.
    return qMax(1, hidden.physicalDpiX() / 72);
}

void vProjectHandler::_new_veilmark_project_request(VeilmarkProjectData *data)
{
    if (!glWidget)
        return;
    const QString problem = veilmarkRecordProblem(data);
    if (!problem.isEmpty()) {
        appendLog(problem);
        if (ask.warn)
            ask.warn(problem);
        return;
    }
    // The new document replaces the open one: it is the user's to keep first.
    if (!maybeSave())
        return;
    const vxGraphics document = DocumentData::create(QSizeF(data->width, data->height), data->dpi);
    const vxGraphics composite = DocumentData::docPict(document);
    if (!composite) {
        document->dispose();
        if (ask.warn)
            ask.warn(QStringLiteral("There is not enough memory for this page."));
        return;
    }
    breakRender();
    glWidget->setDocument(document);

    const vxGraphics model = DocumentData::model(document);
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        const vxGraphics visible = BigPictData::create(data->sourceImage, 1.0, 1.0);
        if (visible) {
            auto *picture = visible.as<GraphicsBaseData>();
            const QRectF from = picture->boundingRect();
            const QRectF to = document.as<GraphicsBaseData>()->boundingRect();
            QTransform onPage;
            if (QTransform::quadToQuad(dropCorners(from), dropCorners(to), onPage))
                picture->changeTransform(onPage);
            DocumentData::addImage(document, visible);
        }

        const int factor = hiddenPictureFactor(data->hiddenImage);
        const vxGraphics hidden = BigPictData::create(data->hiddenImage, factor, factor);
        const vxGraphics layer = HiddenLayerData::create(composite, hidden, data);
        if (layer)
            model.as<GraphicsBaseData>()->appendChild(layer);
    }

    // A project of its own, not yet saved anywhere: Save asks where, and closing asks first.
    model->setDynamicProperty("project_file_name", QString());
    hub()->setModel(model);
    glWidget->setModified(true);
    emit hub()->updateWorkspace();
    emit hub()->updateUIRequest();
    emit hub()->startRender();
}
