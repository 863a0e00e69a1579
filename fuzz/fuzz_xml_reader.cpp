#include "fuzz/FuzzSupport.h"
#include "model/GraphicsData.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"

#include <QDomDocument>
#include <QSet>

// Painting the preview icon of a rendered group starts fontconfig, which keeps what it loads
// until the process ends; that is not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

// Renders every strokes group of the tree once on a small picture, in one pass as the render
// thread does, global edges included: whatever a file can say about templates, masks and meshes
// must render without a crash, hang or huge allocation.
void renderStrokesGroups(const vxGraphics &root)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    const vxGraphics picture = PictData::create(image, 64.0 / 595.0, 64.0 / 842.0);
    StrokesRenderContext context;
    QSet<const GraphicsData *> seen;
    QVector<vxGraphics> pending{root};
    while (!pending.isEmpty()) {
        const vxGraphics object = pending.takeLast();
        if (!object || seen.contains(object.data()))
            continue;
        seen.insert(object.data());
        if (StrokesGroupData *group = StrokesGroupData::fromHandle(object)) {
            group->setSourcePicture(picture);
            group->render(context);
            group->addGlobalEdges(context);
        }
        if (auto *children = dynamic_cast<GraphicsGroupData *>(object.data()))
            pending += children->childList();
    }
}

} // namespace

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
    renderStrokesGroups(object);
    // What was read must also write back.
    QDomDocument copy;
    QDomElement element;
    XmlIoContext writeContext;
    writeGraphicsObject(object, element, QStringLiteral("Copy"), copy, &writeContext);
    copy.appendChild(element);
    release();
    return 0;
}
