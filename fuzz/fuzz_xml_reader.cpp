#include "fuzz/FuzzSupport.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "model/XmlDomLoad.h"
#include "model/XmlObjectIo.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"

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

// The kinds drawn from a formula take every number of a file into their generators, and the free
// kind its drawn curves as well: a copy of each such template read is generated alone on a small
// mesh (generation only), so that a damaged spacing, period, radius, depth or curve reaches them
// whatever group holds it.
static bool isFormulaKind(const vxGraphics &object)
{
    if (!object)
        return false;
    switch (object->classId()) {
    case ClassIds::SigmoidTemplate:
    case ClassIds::CircleTemplate:
    case ClassIds::RadialTemplate:
    case ClassIds::SpiralTemplate:
    case ClassIds::PeanoTemplate:
    case ClassIds::FreeCurveTemplate:
        return true;
    default:
        return false;
    }
}

static void generateOnSmallMesh(const vxGraphics &templ)
{
    const vxGraphics copy = cloneObject(templ);
    if (!copy)
        return;
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 64, 64));
    FreeMeshData::fromHandle(mesh)->appendChild(copy);
    StrokesRenderContext context;
    context.requestFlags = 1;
    FreeMeshData::fromHandle(mesh)->render(context);
    mesh->dispose();
}

// Each strokes group read is rendered once on a small picture, in one pass as the render thread
// does (global edges included), and painted on its own. Whole trees are not: a file whose groups
// share subgroups in a doubling chain makes every walk over the tree (bounds, painting) take
// 2^depth paths, and the fuzzer would stop at the first such file. The groups are found by a walk
// that opens each object once.
static void renderAndPaintStrokesGroups(const vxGraphics &root)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    const vxGraphics picture = PictData::create(image, 64.0 / 595.0, 64.0 / 842.0);
    StrokesRenderContext context;
    QSet<GraphicsData *> seen;
    QVector<vxGraphics> open{root};
    while (!open.isEmpty()) {
        const vxGraphics next = open.takeLast();
        if (!next || seen.contains(next.as<GraphicsData>()))
            continue;
        seen.insert(next.as<GraphicsData>());
        if (isFormulaKind(next))
            generateOnSmallMesh(next);
        if (StrokesGroupData *group = StrokesGroupData::fromHandle(next)) {
            // Its templates are generated on their own as well, before the render gives them
            // strokes that a copy would have to carry.
            for (const vxGraphics &child : group->childList()) {
                if (isFormulaKind(child) && !seen.contains(child.as<GraphicsData>())) {
                    seen.insert(child.as<GraphicsData>());
                    generateOnSmallMesh(child);
                }
            }
            group->setSourcePicture(picture);
            group->render(context);
            group->addGlobalEdges(context);
            paintSmall(group);
        } else if (isGroupFamily(next)) {
            open += next.as<GraphicsGroupData>()->childList();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QDomDocument document;
    if (!loadXmlDocument(QByteArray(reinterpret_cast<const char *>(data), int(size)), document,
                         false))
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
    renderAndPaintStrokesGroups(object);
    // Children hold their parents: the tree is released by taking it apart.
    object->dispose();
    return 0;
}
