#include "model/DocumentData.h"

#include "model/AppLog.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"

#include <QDomDocument>
#include <QDomElement>
#include <QPainter>
#include <QSettings>

#include <GL/gl.h>

#include <cmath>

namespace {

DocumentData *documentOf(const vxGraphics &object)
{
    return isDocument(object) ? object.as<DocumentData>() : nullptr;
}

double readDocumentDouble(const QDomElement &element, const QString &name, const QString &fallback)
{
    return element.attribute(name, fallback).toDouble();
}

// The composite's pixel size for a page, or an empty size when the page cannot have one (no
// size, no resolution, or more pixels than any picture read from a file may have).
QSize compositePixelSize(const QSizeF &sizeMm, double dpi)
{
    const double w = std::round(sizeMm.width() * dpi / 25.4);
    const double h = std::round(sizeMm.height() * dpi / 25.4);
    if (!(w >= 1.0 && h >= 1.0 && w <= maxImageSide && h <= maxImageSide))
        return QSize();
    if (qint64(w) * qint64(h) > maxImagePixels)
        return QSize();
    return QSize(int(w), int(h));
}

// Draws every picture of the group into the page image, at its place on the page.
void drawPictures(QImage &page, const QTransform &pageToPixels, const vxGraphics &images)
{
    const GraphicsGroupData *group = groupOf(images);
    if (!group || page.isNull())
        return;
    QPainter painter(&page);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const vxGraphics &picture : group->childList()) {
        if (!isPicture(picture))
            continue;
        auto *base = picture.as<GraphicsBaseData>();
        const QRectF place = pageToPixels.mapRect(base->transform().mapRect(base->boundingRect()));
        painter.drawImage(place, PictData::image(picture));
    }
}

QTransform boundsToPixels(const QRectF &bounds, const QSize &pixels)
{
    QTransform t;
    QTransform::quadToQuad(rectCorners(bounds), rectCorners(QRectF(QPointF(0, 0), QSizeF(pixels))),
                           t);
    return t;
}

QTransform rectToPixels(const vxGraphics &picture)
{
    return boundsToPixels(picture.as<GraphicsBaseData>()->boundingRect(),
                          PictData::image(picture).size());
}

bool isOpaque32(const QImage &image, const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y)) + rect.left();
        QRgb all = 0xffffffffu;
        for (int x = 0; x < rect.width(); ++x)
            all &= line[x];
        if (qAlpha(all) != 0xff)
            return false;
    }
    return true;
}

// The picture drawn last, over all the others.
vxGraphics topmostPicture(const vxGraphics &images)
{
    const GraphicsGroupData *group = groupOf(images);
    if (!group)
        return vxGraphics();
    const QVector<vxGraphics> &pictures = group->childList();
    for (auto it = pictures.crbegin(); it != pictures.crend(); ++it) {
        if (isPicture(*it))
            return *it;
    }
    return vxGraphics();
}

void releaseKeptImage(void *kept)
{
    delete static_cast<QImage *>(kept);
}

// The page as the picture shows it, when the picture hides the whole white page at one pixel per
// pixel: drawn there it would only be copied, so the page can show the picture's own pixels and
// need no page-sized copy of them. Null when any page pixel would come out otherwise (a picture
// smaller than the page, scaled, with transparent pixels or not of 32 bits).
// The view holds the picture's pixels: when the picture changes its own image, that image is
// copied first and the view keeps showing the old one until the page is made again.
QImage coveringPictureView(const vxGraphics &topmost, const QSize &page,
                           const QTransform &pageToPixels)
{
    if (!isPicture(topmost) || page.isEmpty())
        return QImage();
    const QImage &image = PictData::image(topmost);
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        return QImage();
    }
    const auto *base = topmost.as<GraphicsBaseData>();
    const QRectF place = pageToPixels.mapRect(base->transform().mapRect(base->boundingRect()));
    // QPainter copies an image drawn at its own size (to its fuzzy comparison) onto the pixel its
    // corner rounds to; a corner near half a pixel is left to the painting.
    if (!qFuzzyCompare(place.width(), double(image.width())) ||
        !qFuzzyCompare(place.height(), double(image.height())))
        return QImage();
    const int x = qRound(place.x());
    const int y = qRound(place.y());
    if (std::abs(place.x() - x) > 0.25 || std::abs(place.y() - y) > 0.25)
        return QImage();
    const QRect shown(-x, -y, page.width(), page.height());
    if (!image.rect().contains(shown) || !isOpaque32(image, shown))
        return QImage();
    auto *kept = new QImage(image);
    const uchar *first = kept->constScanLine(shown.top()) + shown.left() * 4;
    return QImage(first, shown.width(), shown.height(), kept->bytesPerLine(), QImage::Format_ARGB32,
                  releaseKeptImage, kept);
}

} // namespace

// The model is not given its parent here: that handle would keep an empty document alive that
// nobody disposes. Reading and the creators set it.
DocumentData::DocumentData()
    : imageGroup(GraphicsGroupData::create()), modelRoot(LrSectionData::create())
{}

DocumentData::~DocumentData() = default;

vxGraphics DocumentData::create(const QSizeF &sizeMm, double dpi)
{
    vxGraphics handle(new DocumentData);
    auto *document = handle.as<DocumentData>();
    document->pageSize = sizeMm;
    document->pageDpi = dpi;
    GraphicsBaseData::setParent(document->modelRoot, handle);
    document->makeComposite();
    return handle;
}

vxGraphics DocumentData::create(const vxGraphics &picture, const vxGraphics &model)
{
    if (!isPicture(picture))
        return vxGraphics();
    vxGraphics handle(new DocumentData);
    auto *document = handle.as<DocumentData>();
    // A picture without a usable resolution maps one pixel onto one point, as its bounding
    // rectangle does: 72 dpi.
    const QSize pixels = PictData::image(picture).size();
    int dpi = PictData::dpi(picture);
    if (dpi > 0) {
        document->pageSize = QSizeF(PictData::sizeMm(picture));
    } else {
        dpi = 72;
        document->pageSize =
            QSizeF(int(pixels.width() * 25.4 / dpi), int(pixels.height() * 25.4 / dpi));
    }
    document->pageDpi = dpi;
    setModel(handle, model ? model : document->modelRoot);
    addImage(handle, picture);
    document->compositePict = document->newComposite(pixels, PictData::hResolution(picture),
                                                     PictData::vResolution(picture));
    return handle;
}

// Made like create(size, dpi), except that the model's parent is left to the caller's handle:
// the copy is still unowned here.
GraphicsData *DocumentData::newInstance() const
{
    auto *document = new DocumentData;
    document->pageSize = pageSize;
    document->pageDpi = pageDpi;
    document->makeComposite();
    return document;
}

void DocumentData::writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context)
{
    GraphicsBaseData::writeXml(element, document, context);

    QDomElement images = document.createElement(QStringLiteral("Images"));
    element.appendChild(images);
    if (imageGroup)
        imageGroup->writeXml(images, document, context);
    QDomElement model = document.createElement(QStringLiteral("model"));
    element.appendChild(model);
    if (modelRoot)
        modelRoot->writeXml(model, document, context);
    if (compositePict) {
        QDomElement composite = document.createElement(QStringLiteral("doc_pict"));
        element.appendChild(composite);
        compositePict->writeXml(composite, document, context);
    }

    element.setAttribute(QStringLiteral("width_mm"), pageSize.width());
    element.setAttribute(QStringLiteral("height_mm"), pageSize.height());
    element.setAttribute(QStringLiteral("dpi"), pageDpi);
    element.setAttribute(QStringLiteral("single_workspace"),
                         single_workspace ? QStringLiteral("1") : QStringLiteral("0"));

    if (areas.isEmpty())
        return;
    QDomElement list = document.createElement(QStringLiteral("view_areas"));
    list.setAttribute(QStringLiteral("view_area_ix"), view_area_ix);
    for (const ViewArea &area : qAsConst(areas)) {
        QDomElement item = document.createElement(QStringLiteral("view_area"));
        item.setAttribute(QStringLiteral("x"), area.x);
        item.setAttribute(QStringLiteral("y"), area.y);
        item.setAttribute(QStringLiteral("width"), area.width);
        item.setAttribute(QStringLiteral("height"), area.height);
        item.setAttribute(QStringLiteral("title"), area.title);
        list.appendChild(item);
    }
    element.appendChild(list);
}

// A missing "Images" or "model" element leaves the empty picture group or the new section that
// the document already has: a page without pictures or without artwork is still a document.
// An element that is there but does not read as the right kind of object is a damaged file.
bool DocumentData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!GraphicsBaseData::readXml(element, context))
        return false;

    vxGraphics images = imageGroup ? imageGroup : GraphicsGroupData::create();
    const QDomElement imagesElement = element.firstChildElement(QStringLiteral("Images"));
    if (!imagesElement.isNull()) {
        images = readGraphicsObject(imagesElement, context);
        if (!isGroupFamily(images)) {
            appendLog(QStringLiteral("The pictures of the document cannot be read."));
            return false;
        }
    }
    vxGraphics model = modelRoot ? modelRoot : LrSectionData::create();
    const QDomElement modelElement = element.firstChildElement(QStringLiteral("model"));
    if (!modelElement.isNull()) {
        model = readGraphicsObject(modelElement, context);
        if (!isSection(model) || model == images) {
            appendLog(QStringLiteral("The model of the document cannot be read."));
            return false;
        }
    }

    const QSizeF size(
        readDocumentDouble(element, QStringLiteral("width_mm"), QStringLiteral("150")),
        readDocumentDouble(element, QStringLiteral("height_mm"), QStringLiteral("100")));
    const double dpi = readDocumentDouble(element, QStringLiteral("dpi"), QStringLiteral("72"));
    if (compositePixelSize(size, dpi).isEmpty()) {
        appendLog(QStringLiteral("The page of the document (%1 x %2 mm at %3 dpi) is not usable.")
                      .arg(size.width())
                      .arg(size.height())
                      .arg(dpi));
        return false;
    }

    imageGroup = images;
    modelRoot = model;
    GraphicsBaseData::setParent(modelRoot, vxGraphics(this));
    pageSize = size;
    pageDpi = dpi;
    single_workspace_chosen = element.hasAttribute(QStringLiteral("single_workspace"));
    single_workspace =
        element.attribute(QStringLiteral("single_workspace"), QStringLiteral("0")).toInt() != 0;

    compositeStale = true;
    compositePict.reset();
    makeComposite();

    areas.clear();
    const QDomElement list = element.firstChildElement(QStringLiteral("view_areas"));
    view_area_ix = list.attribute(QStringLiteral("view_area_ix"), QStringLiteral("-1")).toInt();
    for (QDomElement item = list.firstChildElement(); !item.isNull();
         item = item.nextSiblingElement()) {
        ViewArea area;
        area.x = readDocumentDouble(item, QStringLiteral("x"), QStringLiteral("0"));
        area.y = readDocumentDouble(item, QStringLiteral("y"), QStringLiteral("0"));
        area.width = readDocumentDouble(item, QStringLiteral("width"), QStringLiteral("0"));
        area.height = readDocumentDouble(item, QStringLiteral("height"), QStringLiteral("0"));
        area.title = item.attribute(QStringLiteral("title"), QStringLiteral("area"));
        areas.append(area);
    }

    if (!single_workspace_chosen)
        single_workspace = PictData::isUniform(compositePict);
    markChanged();
    return true;
}

bool DocumentData::update()
{
    bool changed = updateObject(modelRoot);
    if (const GraphicsGroupData *group = groupOf(imageGroup)) {
        for (const vxGraphics &picture : group->childList()) {
            if (updateObject(picture))
                changed = true;
        }
    }
    return changed;
}

void DocumentData::postUpdate()
{
    if (const GraphicsGroupData *group = groupOf(imageGroup)) {
        for (const vxGraphics &picture : group->childList()) {
            if (!picture)
                continue;
            if (picture->updateState == UpdateUpdated || picture->updateState == UpdatePostUpdated)
                compositeStale = true;
            postUpdateObject(picture);
        }
    }
    if (compositeStale)
        rebuildComposite();
    if (!single_workspace_chosen)
        single_workspace = compositePict && PictData::isUniform(compositePict);
    postUpdateObject(modelRoot);
}

void DocumentData::endUpdate()
{
    if (const GraphicsGroupData *group = groupOf(imageGroup)) {
        for (const vxGraphics &picture : group->childList())
            endUpdateObject(picture);
    }
    endUpdateObject(modelRoot);
}

// Pictures read from a file have the picture group as their parent, so the group is torn down
// with the model, or the two would keep each other alive.
void DocumentData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    GraphicsBaseData::forEachOwned(visit);
    visit(compositePict);
    visit(imageGroup);
    visit(modelRoot);
}

void DocumentData::dispose()
{
    if (modelRoot)
        modelRoot->dispose();
    if (imageGroup)
        imageGroup->dispose();
}

QRectF DocumentData::boundingRect() const
{
    if (!compositePict)
        return QRectF();
    return compositePict.as<GraphicsBaseData>()->boundingRect();
}

void DocumentData::draw(DrawContext &context)
{
    if (!context.painter || !compositePict)
        return;
    const QRectF page = boundingRect();
    context.painter->beginNativePainting();
    pushGLTransform(context.painter->transform());
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glVertex2d(page.x(), page.y());
    glVertex2d(page.x() + page.width(), page.y());
    glVertex2d(page.x() + page.width(), page.y() + page.height());
    glVertex2d(page.x(), page.y() + page.height());
    glEnd();
    popGLTransform();
    context.painter->endNativePainting();
}

void DocumentData::makeComposite()
{
    const QSize pixels = compositePixelSize(pageSize, pageDpi);
    if (pixels.isEmpty()) {
        compositePict.reset();
        return;
    }
    const double factor = pageDpi / 72.0;
    compositePict = newComposite(pixels, factor, factor);
    auto *composite = compositePict.as<GraphicsBaseData>();
    const QRectF page(0, 0, pageSize.width() * PointsPerMm, pageSize.height() * PointsPerMm);
    // A picture does not move through setTransform, so the fit is given as its transform.
    QTransform fit;
    if (QTransform::quadToQuad(rectCorners(composite->boundingRect()), rectCorners(page), fit))
        composite->changeTransform(fit);
    if (!compositeIsView)
        compositePict->caption = QStringLiteral("__is_empty");
    compositePict->markChanged();
}

// A page that a picture covers shows it from the start: a white page made first, for a
// document read from a file or laid out on a picture, would take as much memory as the
// picture until the first update drops it.
vxGraphics DocumentData::newComposite(const QSize &pixels, double hFactor, double vFactor)
{
    const QImage view =
        coveringPictureView(topmostPicture(imageGroup), pixels,
                            boundsToPixels(PictData::boundsFor(pixels, hFactor, vFactor), pixels));
    compositeIsView = !view.isNull();
    if (!compositeIsView)
        return BigPictData::create(pixels, QImage::Format_ARGB32, hFactor, vFactor);
    vxGraphics composite = BigPictData::create(view, hFactor, vFactor);
    composite->caption = QStringLiteral("doc_pict");
    return composite;
}

void DocumentData::rebuildComposite()
{
    if (!compositePict)
        makeComposite();
    compositeStale = false;
    if (!compositePict)
        return;
    const QSize pixels = PictData::image(compositePict).size();
    const QTransform toPixels = rectToPixels(compositePict);
    const QImage view = coveringPictureView(topmostPicture(imageGroup), pixels, toPixels);
    if (!view.isNull()) {
        PictData::setImage(compositePict, view);
        compositeIsView = true;
    } else {
        if (compositeIsView) {
            // Painted where it stands, the view would first copy the picture's pixels whole.
            PictData::setImage(compositePict, QImage(pixels, QImage::Format_ARGB32));
            compositeIsView = false;
        }
        QImage &page = PictData::image(compositePict);
        page.fill(Qt::white);
        drawPictures(page, toPixels, imageGroup);
    }
    compositePict->markChanged();
    updateObject(compositePict);
    postUpdateObject(compositePict);
    compositePict->caption = QStringLiteral("doc_pict");
    compositePict->markChanged();
}

QSizeF DocumentData::size(const vxGraphics &document)
{
    const DocumentData *data = documentOf(document);
    return data ? data->pageSize : QSizeF();
}

double DocumentData::dpi(const vxGraphics &document)
{
    const DocumentData *data = documentOf(document);
    return data ? data->pageDpi : 0.0;
}

double DocumentData::pixelsPerPoint(const vxGraphics &document)
{
    return dpi(document) / 72.0;
}

double DocumentData::pixelsPerMm(const vxGraphics &document)
{
    return dpi(document) / 25.4;
}

vxGraphics DocumentData::docPict(const vxGraphics &document)
{
    const DocumentData *data = documentOf(document);
    return data ? data->compositePict : vxGraphics();
}

vxGraphics DocumentData::model(const vxGraphics &document)
{
    const DocumentData *data = documentOf(document);
    return data ? data->modelRoot : vxGraphics();
}

vxGraphics DocumentData::images(const vxGraphics &document)
{
    const DocumentData *data = documentOf(document);
    return data ? data->imageGroup : vxGraphics();
}

QVector<ViewArea> DocumentData::viewAreas(const vxGraphics &document)
{
    const DocumentData *data = documentOf(document);
    return data ? data->areas : QVector<ViewArea>();
}

int DocumentData::viewAreaIndex(const vxGraphics &document)
{
    const DocumentData *data = documentOf(document);
    return data ? data->view_area_ix : -1;
}

bool DocumentData::singleWorkspace(const vxGraphics &document)
{
    const DocumentData *data = documentOf(document);
    return data && data->single_workspace;
}

void DocumentData::setModel(const vxGraphics &document, const vxGraphics &model)
{
    DocumentData *data = documentOf(document);
    if (!data)
        return;
    if (model)
        GraphicsBaseData::setParent(model, document);
    if (data->modelRoot == model)
        return;
    data->modelRoot = model;
    data->markChanged();
}

void DocumentData::addImage(const vxGraphics &document, const vxGraphics &picture)
{
    DocumentData *data = documentOf(document);
    GraphicsGroupData *images = data ? groupOf(data->imageGroup) : nullptr;
    if (!images || !isPicture(picture))
        return;
    images->append(picture);
    data->compositeStale = true;
    data->single_workspace_chosen = false;
    picture->markChanged();
    data->markChanged();
}

void DocumentData::setViewAreas(const vxGraphics &document, const QVector<ViewArea> &list)
{
    if (DocumentData *data = documentOf(document))
        data->areas = list;
}

void DocumentData::setViewAreaIndex(const vxGraphics &document, int index)
{
    if (DocumentData *data = documentOf(document))
        data->view_area_ix = index;
}

void DocumentData::setSingleWorkspace(const vxGraphics &document, bool value)
{
    DocumentData *data = documentOf(document);
    if (!data)
        return;
    data->single_workspace = value;
    data->single_workspace_chosen = true;
    emit vEnvironment::instance()->preferencesChanged();
}

vxGraphics DocumentData::pictureOnPage(const vxGraphics &document, const vxGraphics &picture)
{
    const vxGraphics composite = docPict(document);
    if (!composite || !isPicture(picture))
        return vxGraphics();
    const QImage &pageImage = PictData::image(composite);
    const double h = PictData::hResolution(composite);
    const double v = PictData::vResolution(composite);
    postUpdateObject(picture);
    // A picture that covers the page is its own page: a scan of the page's size dropped on a
    // section takes no second copy.
    const QImage view = coveringPictureView(
        picture, pageImage.size(),
        boundsToPixels(PictData::boundsFor(pageImage.size(), h, v), pageImage.size()));
    vxGraphics result;
    if (!view.isNull()) {
        result = BigPictData::create(view, h, v);
    } else {
        result = BigPictData::create(pageImage.size(), pageImage.format(), h, v);
        QImage &page = PictData::image(result);
        page.fill(Qt::white);
        QPainter painter(&page);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        auto *base = picture.as<GraphicsBaseData>();
        const QRectF place =
            rectToPixels(result).mapRect(base->transform().mapRect(base->boundingRect()));
        painter.drawImage(place, PictData::image(picture));
    }
    result->markChanged();
    updateObject(result);
    postUpdateObject(result);
    return result;
}

QColor DocumentData::backgroundColor()
{
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    if (!store.contains(QStringLiteral("project_back_color")))
        return QColor(Qt::white);
    return QColor(
        store.value(QStringLiteral("project_back_color"), QStringLiteral("#ffffff")).toString());
}
