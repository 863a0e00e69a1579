// The digest the frame cache is checked against: everything the drawing below the overlays reads
// and that a frame may find changed. Strokes are not read one by one: a template's strokes change
// only through a pass, whose end the canvas hears of, or through a change that makes its group
// record its display lists again, which the walk sees.

#include "canvas/vGLWidget.h"

#include "meshes/FreeMeshData.h"
#include "model/BackgroundData.h"
#include "model/DocumentData.h"
#include "model/DrawSplit.h"
#include "model/GraphicsGroupData.h"
#include "model/PictData.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <cstring>

namespace {

class KeyDigest
{
public:
    void add(quint64 value)
    {
        // A 64-bit mix of every value in turn; the order of the values counts.
        value *= 0x9e3779b97f4a7c15ull;
        value ^= value >> 32;
        digest = (digest ^ value) * 0x100000001b3ull;
        digest ^= digest >> 29;
    }
    void add(double value)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        add(bits);
    }
    void add(bool value) { add(quint64(value ? 0xb1u : 0xb0u)); }
    void add(int value) { add(quint64(qint64(value))); }
    void add(const void *pointer) { add(quint64(quintptr(pointer))); }
    void add(const QTransform &t)
    {
        for (double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.dx(), t.dy(),
                         t.m33()})
            add(v);
    }
    void add(const QRectF &r)
    {
        for (double v : {r.x(), r.y(), r.width(), r.height()})
            add(v);
    }
    void add(const QColor &c) { add(quint64(c.rgba64())); }

    quint64 value() const { return digest; }

private:
    quint64 digest = 0xcbf29ce484222325ull;
};

void addPicture(KeyDigest &key, const vxGraphics &object)
{
    auto *picture = dynamic_cast<PictData *>(object.data());
    if (!picture)
        return;
    const QImage &pixels = PictData::image(object);
    key.add(quint64(pixels.cacheKey()));
    key.add(picture->opacity);
    key.add(picture->boundingRect());
    key.add(picture->transformUpTo(vxGraphics()));
}

// Whether the group's next draw records its display lists: a strokes group does whenever it is
// asked to rebuild; a free mesh only once its render is complete and its arrays are not being
// built by the render thread (until then it draws what it has, or nothing).
bool recordsLists(const StrokesGroupData &group)
{
    if (!group.rebuildDrawing)
        return false;
    if (!dynamic_cast<const FreeMeshData *>(&group))
        return true;
    return group.renderComplete && !group.arraysBusy;
}

// With a split, the moving objects stand for a mark only. `ownTransform` off leaves the object's
// own transform out: a moving picture is carried along by it.
void addObject(KeyDigest &key, const vxGraphics &object, bool &listsPending,
               const DrawSplit *split = nullptr, bool ownTransform = true)
{
    key.add(object.data());
    if (!object)
        return;
    if (split && split->moving.contains(object.data())) {
        key.add(quint64(0x6d6f76696e67ull));
        return;
    }
    key.add(quint64(object->classId()));
    key.add(object->visible);
    key.add(object->selected);
    auto *base = dynamic_cast<GraphicsBaseData *>(object.data());
    if (!base)
        return;
    if (ownTransform)
        key.add(base->transform());
    addPicture(key, object);
    if (auto *background = dynamic_cast<BackgroundData *>(base)) {
        key.add(background->color());
        key.add(background->outsideColor());
        key.add(background->boundingRect());
        return;
    }
    if (auto *templ = StrokesTemplateData::fromHandle(object)) {
        key.add(templ->strokesCount());
        key.add(templ->imageCacheValid);
        key.add(quint64(templ->imageCache.cacheKey()));
        return;
    }
    if (const StrokesGroupData *group = StrokesGroupData::fromHandle(object)) {
        if (recordsLists(*group))
            listsPending = true;
        key.add(group->renderComplete);
        key.add(group->arraysBusy);
    }
    if (const GraphicsGroupData *group = groupOf(object)) {
        const QVector<vxGraphics> &children = group->childList();
        key.add(children.size());
        for (const vxGraphics &child : children)
            addObject(key, child, listsPending, split);
        return;
    }
    // A leaf of the tree (a curve, a picture): its extent changes with its shape.
    key.add(base->boundingRect());
}

} // namespace

quint64 vGLWidget::contentKey(const ContentPlan &plan, const DrawContext &context,
                              bool &listsPending) const
{
    listsPending = false;
    // Under a live move the drawing is split: what stays put leaves the moving objects out,
    // and their picture is carried along by their own transforms.
    const DrawSplit *split = DrawSplit::current();
    KeyDigest key;
    key.add(quint64(contentGeneration));
    key.add(quint64(split ? (split->movingSide ? 2 : 1) : 0));
    key.add(installedDocument.data());
    key.add(context.templateSelected);
    key.add(context.singleSelection);
    key.add(showSelection);
    key.add(selectionColour);
    if (split && split->movingSide) {
        // What the holders hand down: a selected holder highlights, a shaded section halves.
        for (const GraphicsData *holder : split->holders) {
            key.add(static_cast<const void *>(holder));
            key.add(holder->selected);
        }
        for (const GraphicsData *object : split->moving)
            addObject(key, vxGraphics(const_cast<GraphicsData *>(object)), listsPending, nullptr,
                      false);
        return key.value();
    }
    key.add(sourceImageVisible);
    key.add(sourceImageOpacity);
    key.add(plan.sectionLayer);
    key.add(plan.sectionPictureBelow);
    key.add(plan.pictureOnTop);
    addObject(key, pageBackground, listsPending);
    if (const vxGraphics page = DocumentData::docPict(installedDocument))
        key.add(page.as<GraphicsBaseData>()->boundingRect());
    key.add(plan.sourcePicture.data());
    addPicture(key, plan.sourcePicture);
    key.add(plan.sectionPicture.data());
    if (plan.sectionPictureBelow)
        addPicture(key, plan.sectionPicture);
    if (plan.root)
        addObject(key, plan.root, listsPending, split);
    return key.value();
}
