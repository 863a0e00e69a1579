#pragma once

#include <QQuickImageProvider>

class vDataServer;

// The "previews" image provider of a panel view: "image://previews/<id>" pictures of document
// objects, drawn by the data server. One per view, owned by the view's engine; GUI thread.
class vImageProvider : public QQuickImageProvider
{
public:
    explicit vImageProvider(vDataServer *server);
    QPixmap requestPixmap(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    vDataServer *server;
};
