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
    // Used as a program uses the reader: whatever the read made and did not hand back is the
    // reader's to free, so only the result is taken apart here.
    vxGraphics object;
    {
        XmlIoContext context;
        object = readGraphicsObject(document.documentElement(), &context);
    }
    if (!object)
        return 0;
    // What was read must also write back.
    QDomDocument copy;
    QDomElement element;
    XmlIoContext writeContext;
    writeGraphicsObject(object, element, QStringLiteral("Copy"), copy, &writeContext);
    copy.appendChild(element);
    // Children hold their parents: the tree is released by taking it apart.
    object->dispose();
    return 0;
}
