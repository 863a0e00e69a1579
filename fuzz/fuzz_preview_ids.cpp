// The "previews" image provider answers any URL a panel's QML builds: object ids, halftone cell
// ids, garbage, and requested sizes from zero to huge. None may crash, hang or allocate without
// bound.
#include "fuzz/FuzzSupport.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "qmlbridge/vDataServer.h"
#include "qmlbridge/vImageProvider.h"

#include <QString>

#include <cstring>

namespace {

struct Installed
{
    Installed()
    {
        vxGraphics root = LrSectionData::create();
        vxGraphics mesh = FreeMeshData::create();
        static_cast<GraphicsBaseData *>(root.data())->appendChild(mesh);
        static_cast<GraphicsBaseData *>(mesh.data())
            ->appendChild(createGraphicsObject(0x01001101u));
        document = DocumentData::create(QSizeF(50, 50), 72);
        DocumentData::setModel(document, root);
        server = new vDataServer;
        emit vEnvironment::instance()->documentInstalled(document);
        provider = new vImageProvider(server);
    }
    vxGraphics document;
    vDataServer *server = nullptr;
    vImageProvider *provider = nullptr;
};

Installed *installed = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    installed = new Installed;
    return 0;
}

// Input: two 16-bit sizes (width, height: the top bit makes one negative, the next one huge,
// else it stays small so that runs stay quick), then the id as UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    auto side = [](const uint8_t *p) {
        const int raw = (p[0] << 8) | p[1];
        if (raw & 0x8000)
            return -(raw & 0x7fff);
        return (raw & 0x4000) ? (raw & 0x3fff) * 64 : (raw & 0x1ff);
    };
    const QSize requested(side(data), side(data + 2));
    const QString id = QString::fromUtf8(reinterpret_cast<const char *>(data + 4), int(size - 4));
    QSize reported(-1, -1);
    const QPixmap pixmap = installed->provider->requestPixmap(id, &reported, requested);
    if (pixmap.width() > vDataServer::maxPreviewSide ||
        pixmap.height() > vDataServer::maxPreviewSide)
        __builtin_trap();
    return 0;
}
