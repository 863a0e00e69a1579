#include "fuzz/FuzzSupport.h"
#include "model/GraphicsGroupData.h"
#include "model/XmlObjectIo.h"
#include "strokes/StrokesGroupData.h"

#include <QDomDocument>
#include <QImage>
#include <QPainter>
#include <QSet>

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

// Paints an object into a small image, its bounds laid onto it when they are usable: damaged
// nodes, widths and counts reach the painters as they reach an export.
static void paintSmall(GraphicsBaseData *drawable)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = drawable->boundingRect();
    const bool usable = std::isfinite(bounds.width()) && std::isfinite(bounds.height()) &&
                        std::isfinite(bounds.left()) && std::isfinite(bounds.top()) &&
                        bounds.width() > 0.0 && bounds.height() > 0.0;
    QTransform fit;
    if (usable &&
        QTransform::quadToQuad(rectCorners(bounds), rectCorners(QRectF(0, 0, 64, 64)), fit))
        painter.setTransform(fit);
    drawable->paint(painter, PaintContext());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char *>(data), int(size))))
        return 0;
    XmlIoContext context;
    const vxGraphics object = readGraphicsObject(document.documentElement(), &context);
    // Children hold their parents: every tree the read made is released by taking it apart,
    // including objects a damaged file left outside the root.
    auto release = [&context, &object] {
        for (const vxGraphics &made : qAsConst(context.objects))
            made->dispose();
        if (object)
            object->dispose();
    };
    if (!object) {
        release();
        return 0;
    }
    // What was read must also write back.
    QDomDocument copy;
    QDomElement element;
    XmlIoContext writeContext;
    writeGraphicsObject(object, element, QStringLiteral("Copy"), copy, &writeContext);
    copy.appendChild(element);
    // Each strokes group read is painted on its own. Whole trees are not: a file whose groups
    // share subgroups in a doubling chain makes every walk over the tree (bounds, painting)
    // take 2^depth paths, and the fuzzer would stop at the first such file. The groups are
    // found by a walk that opens each object once.
    QSet<GraphicsData *> seen;
    QVector<vxGraphics> open{object};
    while (!open.isEmpty()) {
        const vxGraphics next = open.takeLast();
        if (!next || seen.contains(next.as<GraphicsData>()))
            continue;
        seen.insert(next.as<GraphicsData>());
        if (StrokesGroupData *group = StrokesGroupData::fromHandle(next))
            paintSmall(group);
        else if (isGroupFamily(next))
            open += next.as<GraphicsGroupData>()->childList();
    }
    release();
    return 0;
}
