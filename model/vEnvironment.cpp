#include "model/vEnvironment.h"

#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DetachedRelease.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/XmlObjectIo.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QSettings>
#include <QVariant>

#include <utility>

double bucketTolerance = 50.0;
bool sourceImageVisible = true;
double sourceImageOpacity = 0.9;
vxGraphics currentModel;

namespace {

// Signals are connected by their signature strings, which carry the handle under several names;
// each name must be known to the meta-type system for queued delivery.
void registerSignalTypes()
{
    qRegisterMetaType<vxGraphics>("vxGraphics");
    for (const char *alias : {"TGraphicsBase", "TGraphicsGroup", "TLayer", "TPict", "vCurve",
                              "vAbstractTool", "vPresetTemplate"}) {
        qRegisterMetaType<vxGraphics>(alias);
    }
    qRegisterMetaType<QList<vxGraphics>>("QList<vxGraphics>");
    qRegisterMetaType<QList<vxGraphics>>("QList<TGraphicsBase>");
    qRegisterMetaType<QList<vxGraphics>>("QList<TPict>");
    qRegisterMetaType<Qt::DockWidgetArea>("Qt::DockWidgetArea");
}

} // namespace

vEnvironment *vEnvironment::instance()
{
    // Never deleted: receivers may still emit or disconnect while the process shuts down.
    static vEnvironment *const hub = [] {
        auto *made = new vEnvironment;
        // The trees it holds are taken apart when the application goes, though: parent links
        // are handles, and a tree nobody takes apart keeps itself alive past the end.
        qAddPostRoutine(releaseHubObjects);
        return made;
    }();
    return hub;
}

void vEnvironment::releaseHubObjects()
{
    vEnvironment *hub = instance();
    const vxGraphics strokes = std::exchange(hub->defaultStrokesGroup, vxGraphics());
    hub->defaultStrokesMaker = nullptr;
    if (strokes)
        strokes->dispose();
    currentModel.reset();
}

void vEnvironment::createAtStart()
{
    sourceImageVisible = true;
    sourceImageOpacity = 0.9;
    instance();
}

vEnvironment::vEnvironment() : QObject(nullptr)
{
    registerSignalTypes();
    QSettings store("tessarin_config", "project_config");
    bucketTolerance = store.value("bucket_tolerance", 50).toInt();
}

vEnvironment::~vEnvironment() = default;

void vEnvironment::setGLWidget(vGLWidget *widget, vCanvasLink *canvasLink)
{
    canvas.store(widget, std::memory_order_release);
    link.store(canvasLink, std::memory_order_release);
}

vxGraphics vEnvironment::defaultStrokes()
{
    if (defaultStrokesGroup.isNull() && defaultStrokesMaker)
        defaultStrokesGroup = defaultStrokesMaker();
    return defaultStrokesGroup;
}

void vEnvironment::setDefaultStrokesMaker(std::function<vxGraphics()> maker)
{
    defaultStrokesMaker = std::move(maker);
}

vxGraphics vEnvironment::newDefaultStrokes()
{
    const vxGraphics strokes = defaultStrokes();
    if (strokes.isNull())
        return vxGraphics();
    return cloneObject(strokes);
}

void vEnvironment::setDefaultStrokes(const vxGraphics &strokes)
{
    QVector<vxGraphics> replaced{std::exchange(defaultStrokesGroup, strokes)};
    emit defaultStrokesChanged(strokes);
    // The strokes a preview keeps while paused, or a caller still holds, stay; a group only the
    // hub held goes, though its mesh edges and templates point back at it.
    if (replaced.first() != strokes)
        releaseDetachedObjects(std::move(replaced));
}

void vEnvironment::beginRendering(const QString &title, bool changesDrawing)
{
    QString text;
    {
        std::lock_guard<std::mutex> locker(progressMutex);
        progressTitle = title;
        percent = 0;
        text = progressTitle;
    }
    announcedChanges.store(changesDrawing, std::memory_order_release);
    announced.store(true, std::memory_order_release);
    emit renderingBegin(text);
}

bool vEnvironment::reportProgress(const QString &text, int value)
{
    if (announced.load(std::memory_order_acquire)) {
        emit renderingProgress(text, value);
        return true;
    }
    std::lock_guard<std::mutex> locker(progressMutex);
    percent = value;
    progressTitle = text;
    return false;
}

void vEnvironment::finishRendering(bool success)
{
    announced.store(false, std::memory_order_release);
    emit renderingFinished(success);
}

QString vEnvironment::progressText() const
{
    std::lock_guard<std::mutex> locker(progressMutex);
    return progressTitle;
}

int vEnvironment::progressPercent() const
{
    std::lock_guard<std::mutex> locker(progressMutex);
    return percent;
}

void vEnvironment::setSelectionGroup(const vxGraphics &object, bool group)
{
    vxGraphics selection = GraphicsGroupData::create();
    if (object) {
        if (group) {
            selection = object;
        } else {
            // The selection group only lists the object; the object stays in its own tree.
            selection.as<GraphicsGroupData>()->append(object);
        }
    }
    emit selectionGroupChanged(selection);

    vxGraphics first = object;
    if (group && object && baseOf(selection)->childCount() > 0)
        first = baseOf(selection)->childAt(0);
    if (first && isTemplate(first))
        emit templateSelected(first);

    emit selectionChanged();
    emit selectionChangedDetails(object, group);
}

bool vEnvironment::currentSection(vxGraphics &out) const
{
    vCanvasLink *canvas = canvasLink();
    if (!canvas)
        return false;
    vxGraphics object = canvas->hasSingleSelection() ? canvas->firstSelected() : canvas->model();
    while (object) {
        if (isSection(object)) {
            out = object;
            return true;
        }
        object = baseOf(object)->parent();
    }
    return false;
}

void vEnvironment::setModel(const vxGraphics &model)
{
    // Assigning a copy takes the new reference before the old one is released, so passing the
    // current model itself is safe.
    currentModel = vxGraphics(model);
    emit modelChanged();
}

void vEnvironment::onContextHide()
{
    setProperty("__context_shown", false);
}

void vEnvironment::_rendering_notification_start() {}

void setSourceImageVisible(bool visible)
{
    sourceImageVisible = visible;
    emit vEnvironment::instance()->sourceVisibleChanged(visible);
    emit vEnvironment::instance()->updateWorkspace();
}

void setSourceImageOpacity(double opacity)
{
    sourceImageOpacity = opacity;
    emit vEnvironment::instance()->sourceVisibleChanged(opacity > 0.0);
    emit vEnvironment::instance()->updateWorkspace();
}

void requestZoomToFit()
{
    emit vEnvironment::instance()->zoomToFit();
}
