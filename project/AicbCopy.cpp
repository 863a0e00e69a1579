/*
 * Turns a selected free mesh, or a given list of objects, into Illustrator clipboard data. Both
 * copyAICB forms create a QMimeData, have a prepare method fill it through vExportEPS and pass it
 * to offer, which publishes it only if the preparation succeeded. The prepare methods can also
 * fill a QMimeData that the caller owns.
 */
#include "canvas/vGLWidget.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/ExportContext.h"
#include "model/GraphicsGroupData.h"
#include "project/vExportEPS.h"
#include "project/vProjectHandler.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QTextStream>

#include <memory>

namespace {

const QString AicbType = QStringLiteral("application/x-adobe-aicb");

// The copy ignores the export settings: the free mesh goes out as filled shapes, the form other
// programs paste as artwork.
ExportContext copyContext(const QRectF &page, const vGLWidget *canvas)
{
    ExportContext context(ExportContext::AI, true, 300, page);
    const vxGraphics document = canvas ? canvas->document() : vxGraphics();
    // Without a canvas or document the scale falls back to 300 / 72, about 4.17 pixels per point.
    context.scale = document ? DocumentData::pixelsPerPoint(document) : 300.0 / 72.0;
    return context;
}

bool writeInto(QMimeData &mime, vExportEPS &writer)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextStream stream(&buffer);
    if (!writer.write(stream))
        return false;
    // Reached only after a successful write, so a failed one leaves the caller's mime data
    // untouched.
    mime.setData(AicbType, bytes);
    return true;
}

void offer(std::unique_ptr<QMimeData> mime, bool prepared)
{
    QClipboard *clipboard = QApplication::clipboard();
    // The clipboard takes ownership, hence release(). Otherwise the unique_ptr deletes the data
    // and the clipboard keeps its previous content.
    if (clipboard && prepared)
        clipboard->setMimeData(mime.release(), QClipboard::Clipboard);
}

} // namespace

bool vProjectHandler::prepareMimeDataAICB(QMimeData &mime)
{
    // The writer holds the document guard while it walks; the box of the copy is read under one
    // too, since a pass may change the bounds of the strokes.
    DocumentGuard::Hold read(DocumentGuard::Read);
    vxGraphics mesh;
    if (!glWidget || !glWidget->selectedFreeMesh(mesh))
        return false;
    const QRectF page = mesh.as<GraphicsBaseData>()->boundingRect();
    vExportEPS writer(mesh, page, copyContext(page, glWidget), 1.0, false);
    return writeInto(mime, writer);
}

bool vProjectHandler::prepareMimeDataAICB(QMimeData &mime, const QList<vxGraphics> &objects)
{
    return aicbMimeData(mime, objects, glWidget);
}

// The canvas supplies only the document scale and may be null.
bool vProjectHandler::aicbMimeData(QMimeData &mime, const QList<vxGraphics> &objects,
                                   const vGLWidget *canvas)
{
    DocumentGuard::Hold read(DocumentGuard::Read);
    const QVector<vxGraphics> list(objects.begin(), objects.end());
    // The group serves to get the common box of the objects; the writer receives the list itself.
    const QRectF page = GraphicsGroupData::create(list).as<GraphicsBaseData>()->boundingRect();
    vExportEPS writer(objects, page, copyContext(QRectF(0, 0, 100, 100), canvas), 1.0, false);
    return writeInto(mime, writer);
}

void vProjectHandler::copyAICB()
{
    auto mime = std::make_unique<QMimeData>();
    const bool prepared = prepareMimeDataAICB(*mime);
    offer(std::move(mime), prepared);
}

void vProjectHandler::copyAICB(const QList<vxGraphics> &objects)
{
    auto mime = std::make_unique<QMimeData>();
    // Kept as a separate statement: inside the offer call, the move could empty the pointer before
    // it is dereferenced here.
    const bool prepared = prepareMimeDataAICB(*mime, objects);
    offer(std::move(mime), prepared);
}
