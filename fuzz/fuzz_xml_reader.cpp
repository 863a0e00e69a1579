#include "fuzz/FuzzSupport.h"
#include "model/GraphicsData.h"
#include "model/XmlObjectIo.h"

#include <QDomDocument>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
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
    release();
    return 0;
}
