/*
 * Carries the behaviour shared by the document's graphic objects: links and properties by id, a
 * transform relative to the parent, hit testing, preview icons and export to image files. The
 * objects form a tree through their parent handles; visibility, locking, accumulated transforms
 * and icon invalidation are found by walking up it. Icons are painted on demand through paint(),
 * kept in the object, and dropped together with those of its ancestors. An export checks format
 * and page first, then takes the document guard if asked, paints through the same paint(), and
 * replaces the target file as its last step.
 */
#include "model/GraphicsBaseData.h"
#include "model/ExportImageInSession.h"

#include "model/AppLog.h"
#include "model/BandPainting.h"
#include "model/DocumentGuard.h"
#include "model/ExportContext.h"
#include "model/ImageResources.h"
#include "model/PictData.h"
#include "model/ProgressClock.h"
#include "model/WorkerThreads.h"
#include "model/vEnvironment.h"

#include <QImage>
#include <QOpenGLContext>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>

#include <optional>

#include <GL/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The raster size of the page at the resolution, or an empty size when the page and resolution
// make no picture or one over the bounds. Checked in reals so that a NaN, an infinite or a huge
// page never reaches an int.
QSize exportPixelSize(const QRectF &page, int dpi)
{
    if (dpi <= 0)
        return QSize();
    const double factor = dpi / 72.0;
    const double w = page.width() * factor;
    const double h = page.height() * factor;
    // int() cuts the fraction off, so anything below maxImageSide + 1 still fits the bound. A 300
    // x 200 point page at 144 dpi gives 600 x 400 pixels.
    if (!(w >= 1.0 && h >= 1.0 && w < maxImageSide + 1.0 && h < maxImageSide + 1.0))
        return QSize();
    const QSize size{int(w), int(h)};
    // The product is formed in 64 bits because two permitted sides could overflow an int.
    if (qint64(size.width()) * size.height() > maxImagePixels)
        return QSize();
    return size;
}

bool writeRaster(GraphicsBaseData &object, QSaveFile &file, const QSize &size, int dpi,
                 const char *format, const PaintContext &context)
{
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return false;
    // Inches to metres: 300 dpi is stored as 11811 dots per metre. The cap keeps the conversion to
    // int defined for a huge dpi.
    const int dotsPerMetre = int(std::min(dpi * 39.37, double(INT_MAX)));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    // JPG has no transparency, so the page needs an opaque ground; PNG gets the same one.
    image.fill(Qt::white);

    ProgressClock::restart();
    vEnvironment::instance()->beginRendering(QStringLiteral("Export PNG/JPG"));
    // Objects paint in points; the scale turns them into pixels, at 144 dpi two per point.
    const double factor = dpi / 72.0;
    paintInBands(object, image, QTransform::fromScale(factor, factor), context,
                 WorkerThreads::count());
    vEnvironment::instance()->finishRendering(true);

    return image.save(&file, format);
}

// Viewers refuse pages over 200 inches a side (14400 points, the PDF reference's limit).
bool pdfPageUsable(const QRectF &page, int dpi)
{
    // A NaN side fails the > 0 comparison and an infinite one the upper bound, so neither reaches
    // the PDF writer.
    const double maxPdfSide = 14400.0;
    return dpi > 0 && page.width() > 0.0 && page.height() > 0.0 && page.width() <= maxPdfSide &&
           page.height() <= maxPdfSide;
}

// One page of the page's size in points, painted as the raster is; the strokes stay vectors.
bool writePdf(GraphicsBaseData &object, QSaveFile &file, const QRectF &page, int dpi,
              const PaintContext &context)
{
    // ExactMatch keeps the given size; the other policies may replace it with a standard paper
    // size close to it.
    const QPageSize pageSize(page.size(), QPageSize::Point, QString(), QPageSize::ExactMatch);
    if (!pageSize.isValid())
        return false;
    QPdfWriter writer(&file);
    writer.setCreator(QStringLiteral("Tessarin"));
    writer.setResolution(dpi);
    // Set before the painter begins so that it governs the first page. The empty margins put the
    // painting origin at the corner of the page.
    if (!writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF())))
        return false;

    vEnvironment::instance()->beginRendering(QStringLiteral("Export PDF"));
    QPainter painter;
    const bool painting = painter.begin(&writer);
    if (painting) {
        // Painter units are dots at the writer's resolution, so points are scaled here as they are
        // for the raster.
        const double factor = writer.resolution() / 72.0;
        painter.setTransform(QTransform::fromScale(factor, factor));
        object.paint(painter, context);
    }
    // end() is what completes the document, so its result counts as part of the writing. It is not
    // called when begin() failed, yet finishRendering() runs either way and closes the
    // beginRendering() above.
    const bool written = painting && painter.end();
    vEnvironment::instance()->finishRendering(written);
    return written;
}

} // namespace

GraphicsBaseData::GraphicsBaseData() = default;

// Members release the variant properties, icon, links, named transforms and parent in reverse
// declaration order.
GraphicsBaseData::~GraphicsBaseData() = default;

// When the id is unknown, out keeps its old value.
bool GraphicsBaseData::link(quint32 id, vxGraphics &out) const
{
    auto it = linkedObjects.constFind(id);
    if (it == linkedObjects.constEnd())
        return false;
    out = it.value();
    return true;
}

void GraphicsBaseData::setLink(quint32 id, const vxGraphics &object)
{
    // A null object removes the entry instead of being stored, so an id found by link() after this
    // call leads to a real object.
    if (!object) {
        removeLink(id);
        return;
    }
    linkedObjects.insert(id, object);
}

int GraphicsBaseData::removeLink(quint32 id)
{
    return linkedObjects.remove(id);
}

// The default stands in for a missing entry only: an invalid QVariant that was stored comes back
// as it is.
QVariant GraphicsBaseData::property(quint32 id, const QVariant &defaultValue) const
{
    auto it = variants.constFind(id);
    return it == variants.constEnd() ? defaultValue : it.value();
}

void GraphicsBaseData::setProperty(quint32 id, const QVariant &value)
{
    variants.insert(id, value);
}

// Lets go of the parent alone; links, properties and the icon stay until destruction.
void GraphicsBaseData::dispose()
{
    parentHandle.reset();
}

void GraphicsBaseData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    // The parent is left out because it is not owned. The icon handle is passed even when no icon
    // has been made, so visitors must accept a null handle.
    for (const vxGraphics &linked : linkedObjects)
        visit(linked);
    visit(previewIconHandle);
}

void GraphicsBaseData::paint(QPainter &, const PaintContext &) {}

void GraphicsBaseData::draw(DrawContext &) {}

// Takes the smallest distance to the four edges. For the rectangle (0,0)-(10,10) and the point
// (13,5) the right edge gives 3, while the top edge, whose projection falls beyond its end, gives
// about 5.83 to its corner.
double GraphicsBaseData::distanceToRectEdges(const QRectF &rect, const QPointF &point)
{
    const QPointF corners[4] = {rect.topLeft(), rect.topRight(), rect.bottomRight(),
                                rect.bottomLeft()};
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < 4; ++i) {
        const QPointF a = corners[i];
        const QPointF b = corners[(i + 1) % 4];
        const QPointF ab = b - a;
        const double lengthSquared = QPointF::dotProduct(ab, ab);
        const double t = QPointF::dotProduct(point - a, ab);
        double d;
        // t is the projection scaled by the squared length, which saves a division. An edge of
        // zero length fails the test and takes the corner distance, so the square root below never
        // divides by zero.
        if (t > 0 && t < lengthSquared)
            d = std::abs(ab.x() * (point.y() - a.y()) - ab.y() * (point.x() - a.x()))
                / std::sqrt(lengthSquared);
        else
            d = std::min(pointDistance(point, a), pointDistance(point, b));
        best = std::min(best, d);
    }
    return best;
}

double GraphicsBaseData::distanceTo(const QPointF &point, double tolerance) const
{
    const QRectF rect = boundingRect();
    if (rect.contains(point))
        return 0.0;
    const double d = distanceToRectEdges(rect, point);
    // A miss is reported as one large distance instead of the real one, so the result means a
    // distance only when it is below the tolerance.
    return d < tolerance ? d : 16777215.0;
}

bool GraphicsBaseData::hitTestDistance(const QPointF &point, double tolerance) const
{
    // The comparison is strict: with a tolerance of 0 even a point inside, at distance 0, is no
    // hit.
    return tolerance > distanceTo(point, tolerance);
}

// record.distance is the limit on entry and the distance found on success. Passing one record over
// several objects therefore keeps the nearest; on a tie the earlier one stays, and after a hit at
// distance 0 no later object can replace it.
bool GraphicsBaseData::hitTest(const QPointF &point, HitRecord &record)
{
    const double d = distanceTo(point, record.distance);
    if (d >= record.distance)
        return false;
    record.object = vxGraphics(this);
    record.distance = d;
    return true;
}

bool GraphicsBaseData::hitTestFiltered(const QPointF &point, HitRecord &record,
                                       const HitFilter &filter)
{
    const double tolerance = record.distance;
    if (hitTest(point, record) && filter(record))
        return true;
    // hitTest() may have shortened the distance for an object the filter then refused; the old
    // limit is put back so that the next candidate is not measured against it.
    record.distance = tolerance;
    return false;
}

bool GraphicsBaseData::findChild(vxGraphics &, const ChildPredicate &) const
{
    return false;
}

// QTransform::translate() works in the object's own coordinates: under a scale of 2, a dx of 5
// moves the object by 10 in its parent.
void GraphicsBaseData::translate(double dx, double dy)
{
    objectTransform.translate(dx, dy);
    markChanged();
    transformChanged();
}

// Sets the matrix without markChanged() or transformChanged(); a change that others must notice
// goes through changeTransform().
void GraphicsBaseData::setTransform(const QTransform &transform)
{
    objectTransform = transform;
}

void GraphicsBaseData::storeNamedTransform(const QString &name)
{
    savedTransforms.insert(name, objectTransform);
}

void GraphicsBaseData::restoreNamedTransform(const QString &name)
{
    objectTransform = savedTransforms[name];
    markChanged();
    transformChanged();
}

// Writes the child's side alone: the parent is not told about the child and no change is reported.
void GraphicsBaseData::setParent(const vxGraphics &object, const vxGraphics &parent)
{
    object.as<GraphicsBaseData>()->parentHandle = parent;
}

void GraphicsBaseData::changeTransform(const QTransform &transform)
{
    // Setting an equal transform is not a change, so nothing is marked or announced.
    if (transform == objectTransform)
        return;
    objectTransform = transform;
    markChanged();
    transformChanged();
}

// Multiplies from the inside out, the object's own transform acting first: moved by (5,0) inside a
// parent scaled by 2, the point (1,0) goes to (6,0) and then (12,0). The transform of stop itself
// is left out; with a null stop, or one that is no ancestor, the walk goes on to the root. The
// chain of parents must have no loop, as the other walks here need too.
QTransform GraphicsBaseData::transformUpTo(const vxGraphics &stop) const
{
    QTransform result = objectTransform;
    for (vxGraphics p = parentHandle; p && p != stop; p = p.as<GraphicsBaseData>()->parentHandle)
        result *= p.as<GraphicsBaseData>()->objectTransform;
    return result;
}

// One hidden ancestor hides the object. A null handle has nothing that hides it and gives true,
// while isLockedInTree() gives false for it.
bool GraphicsBaseData::isVisibleInTree(const vxGraphics &object)
{
    for (vxGraphics o = object; o; o = o.as<GraphicsBaseData>()->parentHandle) {
        if (!o->visible)
            return false;
    }
    return true;
}

bool GraphicsBaseData::isLockedInTree(const vxGraphics &object)
{
    for (vxGraphics o = object; o; o = o.as<GraphicsBaseData>()->parentHandle) {
        if (o->isLocked())
            return true;
    }
    return false;
}

// Finds the nearest selected ancestor. The object's own selection does not count, and out is
// untouched when there is none.
bool GraphicsBaseData::selectedAncestor(const vxGraphics &object, vxGraphics &out)
{
    if (!object)
        return false;
    for (vxGraphics p = object.as<GraphicsBaseData>()->parentHandle; p;
         p = p.as<GraphicsBaseData>()->parentHandle) {
        if (p->selected) {
            out = p;
            return true;
        }
    }
    return false;
}

QImage GraphicsBaseData::renderPreview(const QSize &size, const PaintContext &context)
{
    // Painted premultiplied, which the raster engine blends into directly (into plain ARGB32
    // every span is converted there and back), and handed over in the format icons are kept in.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    const QRectF bounds = boundingRect();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (bounds.width() > 0 && bounds.height() > 0) {
        // The object keeps its aspect at the image's height; one too wide for the image (an icon
        // held to maxPreviewAspect) is fitted to the width instead of being cut off.
        const double aspect = bounds.width() / bounds.height();
        // Bounds of 400 x 100 in a 64 x 64 image give a target 256 wide, which is over the limit,
        // so it becomes 64 x 16 at the top left. The negated comparison sends a NaN width the same
        // way.
        QRectF target(0, 0, size.height() * aspect, size.height());
        if (!(target.width() <= size.width()))
            target = QRectF(0, 0, size.width(), size.width() / aspect);
        QTransform fit;
        if (QTransform::quadToQuad(rectCorners(bounds), rectCorners(target), fit))
            painter.setTransform(fit);
    }
    paint(painter, context);
    // The painter must let go of the image before the conversion replaces it.
    painter.end();
    image = image.convertToFormat(QImage::Format_ARGB32);
    // Where nothing was painted the icon stays transparent white, as files and scaled copies
    // of icons have always had it.
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The alpha stays 0 and just the hidden colour changes, from 0x00000000 to 0x00FFFFFF.
            if (qAlpha(line[x]) == 0)
                line[x] = 0x00FFFFFFu;
        }
    }
    return image;
}

// Returns the kept icon, and makes one first only if the context allows it. Otherwise the answer
// is false and out is unchanged.
bool GraphicsBaseData::previewIcon(vxGraphics &out, const PaintContext &context)
{
    if (!previewIconHandle && context.makeMissingIcon)
        makePreviewIcon();
    if (!previewIconHandle)
        return false;
    out = previewIconHandle;
    return true;
}

void GraphicsBaseData::makePreviewIcon()
{
    // The icon gets a context of its own, so the kept picture does not depend on the settings of
    // whichever caller first asked for it.
    PaintContext context;
    context.previewMode = true;
    context.fastSampling = true;
    const QRectF bounds = boundingRect();
    const QSize size = previewIconSize(bounds, 256);
    // An icon is a thumbnail: painted at its own scale, strokes painters take fewer steps and
    // skip what would not reach a pixel, so the icon a render ends with costs a fraction of the
    // render instead of several times it.
    if (bounds.height() > 0 && std::isfinite(bounds.height()))
        context.scale = std::min(1.0, size.height() / bounds.height());
    const QImage image = renderPreview(size, context);
    previewIconHandle = BigPictData::create(image, 1.0, 1.0);
}

// The ancestors' icons show this object too, so they are dropped up to the root, even when this
// object has no icon itself.
void GraphicsBaseData::invalidatePreview()
{
    if (parentHandle)
        parentHandle.as<GraphicsBaseData>()->invalidatePreview();
    previewIconHandle.reset();
}

// An object is not its own descendant, and a null ancestor gives false.
bool GraphicsBaseData::isDescendantOf(const vxGraphics &ancestor) const
{
    if (!parentHandle)
        return false;
    if (parentHandle == ancestor)
        return true;
    return parentHandle.as<GraphicsBaseData>()->isDescendantOf(ancestor);
}

bool GraphicsBaseData::previewImage(vxGraphics &out, const QSize &size,
                                    const PaintContext &context)
{
    // A kept icon of exactly this size is handed out itself, without a copy.
    if (previewIconHandle && PictData::image(previewIconHandle).size() == size) {
        out = previewIconHandle;
        return true;
    }
    vxGraphics icon;
    if (!previewIcon(icon, context))
        return false;
    // Keeping the aspect can make the result smaller than asked: a 256 x 256 icon for 64 x 32
    // becomes 32 x 32. The scaled picture is not kept, so the next call scales again.
    const QImage scaled =
        PictData::image(icon).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    out = PictData::create(scaled, 1.0, 1.0);
    return true;
}

void GraphicsBaseData::previewOrEmpty(vxGraphics &out)
{
    if (previewIconHandle) {
        out = previewIconHandle;
        return;
    }
    // Must run before the static below is built, since that loads from a resource path. The static
    // is built once and the same picture is then handed to all callers.
    initImageResources();
    static const vxGraphics empty = PictData::create(QImage(QStringLiteral(":/images/empty.png")),
                                                     1.0, 1.0);
    out = empty;
}

QPainterPath GraphicsBaseData::outlinePath() const
{
    return QPainterPath();
}

// Common body of the two entry points below, which differ in holdGuard alone.
static bool exportImageOf(GraphicsBaseData &object, const QString &fileName,
                          const ExportContext &context, bool holdGuard);

bool GraphicsBaseData::exportImage(const QString &fileName, const ExportContext &context)
{
    return exportImageOf(*this, fileName, context, true);
}

bool exportImageInSession(GraphicsBaseData &object, const QString &fileName,
                          const ExportContext &context)
{
    return exportImageOf(object, fileName, context, false);
}

static bool exportImageOf(GraphicsBaseData &object, const QString &fileName,
                          const ExportContext &context, bool holdGuard)
{
    const char *rasterFormat = nullptr;
    switch (context.format) {
    case ExportContext::JPG:
        rasterFormat = "JPG";
        break;
    case ExportContext::PNG:
        rasterFormat = "PNG";
        break;
    case ExportContext::PDF:
        break;
    default:
        // EPS and AI files come from the PostScript writer, SVG is not written at all.
        return false;
    }

    const QRectF &page = context.page;
    // A raster is judged by its pixel size and a PDF by its page in points; for a PDF pixels stays
    // empty and is not used. This happens before the guard is taken or a file opened, so a refused
    // page costs neither.
    const QSize pixels = rasterFormat ? exportPixelSize(page, context.dpi) : QSize();
    const bool usable = rasterFormat ? !pixels.isEmpty() : pdfPageUsable(page, context.dpi);
    if (!usable) {
        appendLog(QStringLiteral("error in writing %1: no picture of %2 x %3 points at %4 dpi")
                      .arg(fileName)
                      .arg(page.width())
                      .arg(page.height())
                      .arg(context.dpi));
        return false;
    }

    // The whole tree is read: a running pass pauses at its next checkpoint until the picture is
    // written, rather than hand over new strokes in the middle of the painting.
    std::optional<DocumentGuard::Hold> read;
    // The optional keeps the hold until the function returns. It is declared before the file, so
    // it is destroyed after it and covers the commit as well.
    if (holdGuard)
        read.emplace(DocumentGuard::Read);
    // The strokes must all be there: a preview that cancels painting meanwhile does not count.
    PaintContext paintContext;
    paintContext.ignoreCancel = true;

    // Written beside the target and renamed over it only when complete, so a failed export
    // leaves an older file whole.
    QSaveFile file(fileName);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        written = rasterFormat
                      ? writeRaster(object, file, pixels, context.dpi, rasterFormat, paintContext)
                      : writePdf(object, file, page, context.dpi, paintContext);
    }
    // After a failed write commit() is skipped, and the QSaveFile discards its temporary file when
    // destroyed.
    if (!written || !file.commit()) {
        appendLog(QStringLiteral("error in writing ") + fileName);
        return false;
    }
    return true;
}

// Gives the pixel size of an icon from the shape of the bounds: 300 x 100 at height 256 makes 768
// x 256 when neither limit applies. Bounds without area count as square.
QSize previewIconSize(const QRectF &bounds, int height)
{
    if (height <= 0)
        return QSize();
    // Caps the height so that the widest icon, maxPreviewAspect times as wide, still stays within
    // maxImageSide.
    height = std::min(height, maxImageSide / maxPreviewAspect);
    double aspect = 1.0;
    if (bounds.width() > 0 && bounds.height() > 0)
        aspect = bounds.width() / bounds.height();
    if (!(aspect >= 0.0)) // infinite by infinite
        aspect = 1.0;
    // A shape wider than the limit keeps the widest width and loses height instead, which is the
    // case renderPreview() fits to the width. An infinite aspect gives a height of 0, raised to 1.
    if (aspect > maxPreviewAspect) {
        const int width = maxPreviewAspect * height;
        return QSize(width, std::max(1, int(width / aspect)));
    }
    // A very tall shape would round to no width: 1 x 1000 at height 256 gives 0.256, so 1 is used.
    return QSize(std::max(1, int(height * aspect)), height);
}

void GraphicsBaseData::pushGLTransform(const QTransform &t)
{
    // OpenGL reads the array column by column and QTransform multiplies row vectors, so its rows
    // are written one after another, with the translation in the last group of four. The z axis
    // passes through unchanged.
    const GLfloat m[16] = {GLfloat(t.m11()), GLfloat(t.m12()), 0, GLfloat(t.m13()),
                           GLfloat(t.m21()), GLfloat(t.m22()), 0, GLfloat(t.m23()),
                           0,                0,                1, 0,
                           GLfloat(t.dx()),  GLfloat(t.dy()),  0, GLfloat(t.m33())};
    glPushMatrix();
    // Replaces the current matrix instead of multiplying it, so t must be the complete transform
    // even inside another push. Each push needs its popGLTransform() under the same matrix mode.
    glLoadMatrixf(m);
}

void GraphicsBaseData::popGLTransform()
{
    glPopMatrix();
}

// Draws through whatever matrix is current. Blending is off afterwards whatever it was before, and
// the blend function and colour stay as set here.
void drawGLRect(const QRectF &rect, const QColor &color)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(GLfloat(color.redF()), GLfloat(color.greenF()), GLfloat(color.blueF()),
              GLfloat(color.alphaF()));
    glBegin(GL_QUADS);
    glVertex2d(rect.left(), rect.top());
    glVertex2d(rect.right(), rect.top());
    glVertex2d(rect.right(), rect.bottom());
    glVertex2d(rect.left(), rect.bottom());
    glEnd();
    glDisable(GL_BLEND);
}

double pointDistance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Goes around the rectangle without repeating the first corner. renderPreview() relies on the
// fixed order, since quadToQuad pairs the corners of the two rectangles by index.
QPolygonF rectCorners(const QRectF &rect)
{
    return QPolygonF({rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()});
}
