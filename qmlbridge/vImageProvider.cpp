/*
 * Passes picture requests unchanged to the data server, which parses the id.
 */
#include "qmlbridge/vImageProvider.h"

#include "qmlbridge/vDataServer.h"

vImageProvider::vImageProvider(vDataServer *server)
    : QQuickImageProvider(QQuickImageProvider::Pixmap), server(server)
{}

QPixmap vImageProvider::requestPixmap(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Without a server the pixmap is null and size stays unwritten.
    if (!server)
        return QPixmap();
    return server->previewPixmap(id, size, requestedSize);
}
