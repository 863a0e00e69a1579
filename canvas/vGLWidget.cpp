#include "canvas/vGLWidget.h"

#include "canvas/CanvasFrameCache.h"
#include "canvas/CanvasLiveMove.h"
#include "canvas/WorkspaceControls.h"

#include "canvas/AbstractToolData.h"
#include "model/BackgroundData.h"
#include "model/ClassFamilies.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/PreviewedEdits.h"
#include "model/TLayerData.h"
#include "model/vEnvironmentHub.h"
#include "strokes/StrokesGroupData.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSettings>
#include <QTimer>
#include <QUndoCommand>

#include <algorithm>
#include <memory>

// The bookmark frame over the canvas: a child made when the overlay option is first set.
static QWidget *workspaceControlsOf(QWidget *canvas)
{
    return canvas->findChild<WorkspaceControls *>(QString(), Qt::FindDirectChildrenOnly);
}

static void makeWorkspaceControls(QWidget *canvas, int options)
{
    if ((options & vGLWidget::OverlayOption) && !workspaceControlsOf(canvas))
        new WorkspaceControls(canvas);
}

namespace {

bool isDocumentObject(const vxGraphics &object)
{
    return hasBits(object, 0x01000000u);
}

QRectF fullBounds(const vxGraphics &object)
{
    auto *base = object.as<GraphicsBaseData>();
    return base->transformUpTo(vxGraphics()).mapRect(base->boundingRect());
}

// Collects the selected document objects of a tree, in tree order, with the union of their
// bounds in document coordinates.
class SelectionAccumulator : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override
    {
        if (object && isDocumentObject(object) && object->selected) {
            found.append(object);
            const QRectF r = fullBounds(object);
            bounds = found.size() == 1 ? r : bounds.united(r);
        }
        return false;
    }

    QVector<vxGraphics> found;
    QRectF bounds;
};

// Redoes the continuity of every strokes group that meets a rectangle of the document.
class UpdaterByRect : public vxObjectAcceptor
{
public:
    explicit UpdaterByRect(const QRectF &r) : rect(r) {}
    bool visit(const vxGraphics &object) override
    {
        if (!hasBits(object, 0x01004100u))
            return false;
        StrokesGroupData *group = StrokesGroupData::fromHandle(object);
        if (!group)
            return false;
        const QRectF r = fullBounds(object);
        if (r.intersects(rect) || r.contains(rect) || rect.contains(r))
            group->invalidate(8);
        return false;
    }

    QRectF rect;
};

// Gathers the objects of a rectangle for the rubber band, descending into layers and groups.
void collectInRect(const vxGraphics &parent, const QRectF &rect, bool intersect,
                   QList<TGraphicsBase> &out)
{
    const QVector<vxGraphics> children = groupOf(parent)->childList();
    for (const vxGraphics &child : children) {
        if (!child || !child->visible || child->isLocked())
            continue;
        auto *base = child.as<GraphicsBaseData>();
        const quint32 id = child->classId();
        // A free mesh is taken whole: its templates lie in the unit square of its form, where a
        // scene rectangle means nothing.
        const bool container = id == 0x01000181u || id == 0x01000182u || id == 0x01000184u ||
                               id == 0x01000110u || id == 0x01004100u;
        if (container) {
            const QRectF mapped = base->transform().inverted().mapRect(rect);
            collectInRect(child, mapped, intersect, out);
            continue;
        }
        const QRectF bounds = base->boundingRect();
        if (intersect ? rect.intersects(bounds) : rect.contains(bounds))
            out.append(child);
    }
}

} // namespace

int indexInParent(const vxGraphics &object)
{
    if (!object)
        return -1;
    const vxGraphics &parent = object.as<GraphicsBaseData>()->parent();
    return parent ? parent.as<GraphicsBaseData>()->indexOf(object) : -1;
}

QSurfaceFormat vGLWidget::surfaceFormat(int samples)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setStencilBufferSize(8);
    format.setDepthBufferSize(24);
    format.setSamples(samples);
    return format;
}

vGLWidget::vGLWidget(QWidget *parent, int viewOptions)
    : QOpenGLWidget(parent), cursorShown(Qt::ArrowCursor), controls(GraphicsGroupData::create()),
      debugGroup(GraphicsGroupData::create()), selection(GraphicsGroupData::create()),
      options(viewOptions), frameCache(std::make_unique<CanvasFrameCache>())
{
    setClock(nullptr);
    selectionColour = selectionColor();
    setFormat(surfaceFormat());
    // What a paint leaves stays until the next one: a paint that finds the document being
    // replaced draws nothing and shows the previous picture.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    workspaceTimer.setInterval(200);
    workspaceTimer.setSingleShot(true);
    connect(&workspaceTimer, &QTimer::timeout, this, &vGLWidget::_update_workspace);
    connect(&commands, &QUndoStack::indexChanged, this, &vGLWidget::_history_index_changed);
    // Replaced documents are taken apart when a pass ends, whether or not the canvas has been
    // painted yet: a canvas that is never shown (a helper program saving projects) must let its
    // closed documents go as well.
    connect(hub(), &vEnvironment::renderingFinished, this, &vGLWidget::_render_finished);
    // Undo, redo and the history view all move the stack: the modified mark follows each.
    connect(&commands, &QUndoStack::cleanChanged, this,
            [] { emit hub()->updateStatusBarRequest(); });
    options |= ConstructedOption;
    makeWorkspaceControls(this, options);

    pageBackground =
        BackgroundData::create(QRectF(-10000, -10000, 20000, 20000), QColor(116, 119, 129));
    // The one document the canvas starts with: a larger stand-in made before it cost the start a
    // page-sized composite picture to fill and hold until the first pass let it go.
    setDocument(DocumentData::create(QSizeF(150, 100), 300));

    setAttribute(Qt::WA_MouseTracking);
    focusTimer.setInterval(500);
    focusTimer.setSingleShot(true);
    connect(&focusTimer, &QTimer::timeout, this, [this] { setFocus(); });
}

void vGLWidget::setBackground(const vxGraphics &background)
{
    // The preview thread reads the page colour from the background.
    DocumentGuard::Hold hold(DocumentGuard::Edit);
    pageBackground = background;
    ++contentGeneration;
    update();
}

vGLWidget::~vGLWidget()
{
    // The context goes in the base class's destructor, after this object's members.
    if (QOpenGLContext *own = context()) {
        disconnect(own, nullptr, this, nullptr);
        releaseFrameCache();
    }
    releaseDocumentForDrag();
    CanvasLiveMove::forget(this);
    DocumentGuard::Hold hold(DocumentGuard::Edit);
    if (hub()->canvasLink() == this)
        hub()->setGLWidget(nullptr, nullptr);
    // The window that would hear of a clean stack may be half destroyed itself.
    disconnect(&commands, nullptr, this, nullptr);
    commands.clear();
    // Parents are handles: the trees are taken apart, or they would keep each other alive.
    for (const vxGraphics &object : {installedDocument, selection, controls, debugGroup}) {
        if (object)
            object->dispose();
    }
    for (const vxGraphics &object : qAsConst(retired)) {
        if (object)
            object->dispose();
    }
    retired.clear();
}

vxGraphics vGLWidget::model() const
{
    return DocumentData::model(installedDocument);
}

vxGraphics vGLWidget::firstSelected() const
{
    return groupOf(selection)->childCount() > 0 ? groupOf(selection)->childAt(0) : vxGraphics();
}

// Document ---------------------------------------------------------------------------------------

void vGLWidget::setDocument(const vxGraphics &document)
{
    if (document == installedDocument)
        return;
    DocumentGuard::Hold hold(DocumentGuard::Edit);
    groupOf(controls)->clear();
    groupOf(selection)->clear();
    commands.clear();
    changedPastHistory = false;
    if (installedDocument)
        retired.append(installedDocument);
    installedDocument = document;
    ++contentGeneration;
    setActiveLayer(model());
    validateObjects();
    emit hub()->documentInstalled(document);
    emit hub()->modelChanged();
}

void vGLWidget::validateObjects()
{
    DocumentGuard::Hold hold(DocumentGuard::Read);
    ::validateObjects({installedDocument, selection, controls});
    const vxGraphics root = model();
    if (!root)
        return;
    const QRectF page = installedDocument.as<GraphicsBaseData>()->boundingRect();
    workspace = root.as<GraphicsBaseData>()->transform().mapRect(page);
    if (const vxGraphics composite = DocumentData::docPict(installedDocument))
        workspace = workspace.united(composite.as<GraphicsBaseData>()->boundingRect());
}

bool vGLWidget::validateObjectsIfFree(int timeoutMs)
{
    DocumentGuard &guard = DocumentGuard::instance();
    if (!guard.tryHold(false, timeoutMs))
        return false;
    validateObjects();
    guard.release();
    return true;
}

void vGLWidget::validateWithin(const vxGraphics &changed)
{
    {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        ::validateObjects({changed, selection, controls});
    }
    stepValidated = true;
    ++contentGeneration;
    update();
}

void vGLWidget::scheduleWorkspaceUpdate()
{
    workspaceTimer.start();
}

void vGLWidget::updateRect(const QRectF &sceneRect)
{
    ++contentGeneration;
    if (const vxGraphics root = model()) {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        UpdaterByRect visitor(sceneRect);
        root->accept(&visitor);
    }
    hub()->setRenderAllPending(true);
}

void vGLWidget::_update_workspace()
{
    // During a pass the templates being rendered announce their new base curves; the groups
    // that hold them are busy and draw nothing new, so the repaint waits for the end.
    if (rendering) {
        workspaceUpdatePending = true;
        return;
    }
    workspaceUpdatePending = false;
    // A live move's steps announce moves its frames follow by themselves.
    if (!CanvasLiveMove::isActive(this))
        ++contentGeneration;
    validateObjects();
    update();
}

void vGLWidget::setModified(bool on)
{
    if (on)
        ++contentGeneration;
    changedPastHistory = on;
    if (!on)
        commands.setClean();
}

void vGLWidget::_set_has_changes()
{
    ++contentGeneration;
    changedPastHistory = true;
    emit hub()->updateStatusBarRequest();
}

void vGLWidget::_selection_changed_details_request()
{
    hub()->setSelectionGroup(selection, true);
}

// Undo -------------------------------------------------------------------------------------------

void vGLWidget::pushUndoCommand(QUndoCommand *command, bool notify)
{
    if (!command)
        return;
    {
        // The command's redo changes the document.
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        const QString text = command->text().toLower();
        ++contentGeneration;
        commands.push(command);
        command->setText(text);
    }
    if (notify) {
        emit hub()->commandExecuted();
        hub()->setSelectionGroup(selection, true);
    }
}

void vGLWidget::undo()
{
    // An undo would act on objects that show a previewed change: it takes that change back
    // instead, and the next undo steps back.
    if (cancelPreviewedEdits()) {
        validateObjects();
        update();
        emit hub()->updateWorkspace();
        return;
    }
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        ++contentGeneration;
        commands.undo();
    }
    validateObjects();
    update();
    emit hub()->commandExecuted();
    hub()->setSelectionGroup(selection, true);
}

void vGLWidget::redo()
{
    {
        DocumentGuard::Hold hold(DocumentGuard::Edit);
        ++contentGeneration;
        commands.redo();
    }
    validateObjects();
    update();
    emit hub()->commandExecuted();
    hub()->setSelectionGroup(selection, true);
}

// Selection --------------------------------------------------------------------------------------

void vGLWidget::deselectGroupTemplates(const vxGraphics &object)
{
    if (StrokesGroupData *group = StrokesGroupData::fromHandle(object))
        group->setChildrenSelected(false);
}

void vGLWidget::setSelected(const vxGraphics &object, bool selected, bool notify)
{
    if (!object)
        return;
    DocumentGuard::Hold hold(DocumentGuard::Read);
    if (!hasBits(object, 0x01000182u))
        clearControls();

    vxGraphics announced;
    bool asGroup = false;
    if (isDocumentObject(object)) {
        if (selected == groupOf(selection)->contains(object))
            return;
        GraphicsData::setSelected(object, selected);
        if (selected)
            groupOf(selection)->append(object);
        else
            groupOf(selection)->remove(object);
        announced = selection;
        asGroup = true;
    } else {
        nonDocumentSelection = object;
        GraphicsData::setSelected(object, true);
        announced = object;
    }
    if (!selected)
        deselectGroupTemplates(object);
    if (notify)
        hub()->setSelectionGroup(announced, asGroup);
}

void vGLWidget::unselectAll(bool notify)
{
    {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        const QVector<vxGraphics> list = groupOf(selection)->childList();
        for (const vxGraphics &object : list) {
            if (!object)
                continue;
            GraphicsData::setSelected(object, false);
            deselectGroupTemplates(object);
        }
        groupOf(selection)->clear();
        selection.as<GraphicsBaseData>()->changeTransform(QTransform());
        if (nonDocumentSelection) {
            GraphicsData::setSelected(nonDocumentSelection, false);
            nonDocumentSelection.reset();
        }
    }
    if (notify)
        hub()->setSelectionGroup(vxGraphics(), false);
}

void vGLWidget::selectObjects(const QList<TGraphicsBase> &objects, bool notify)
{
    {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        unselectAll(false);
        for (const vxGraphics &object : objects) {
            if (!object)
                continue;
            GraphicsData::setSelected(object, true);
            groupOf(selection)->append(object);
        }
        validateObjects();
    }
    if (notify)
        hub()->setSelectionGroup(selection, true);
}

bool vGLWidget::accumulateSelection()
{
    DocumentGuard::Hold hold(DocumentGuard::Read);
    SelectionAccumulator visitor;
    if (const vxGraphics root = model())
        root->accept(&visitor);
    groupOf(selection)->clear();
    groupOf(selection)->append(visitor.found);
    selectedBounds = visitor.bounds;
    return !visitor.found.isEmpty();
}

bool vGLWidget::accumulateSelectionIfFree()
{
    DocumentGuard &guard = DocumentGuard::instance();
    if (!guard.tryHold(false, 0))
        return false;
    accumulateSelection();
    guard.release();
    return true;
}

bool vGLWidget::hasSingleSelection()
{
    return accumulateSelection() && groupOf(selection)->childCount() == 1;
}

vxGraphics vGLWidget::selectionGroup(bool topOnly)
{
    if (!topOnly)
        return selection;
    const QVector<vxGraphics> &list = groupOf(selection)->childList();
    QVector<vxGraphics> top;
    for (const vxGraphics &object : list) {
        bool holdsOther = false;
        for (const vxGraphics &other : list) {
            if (other && other != object && other.as<GraphicsBaseData>()->isDescendantOf(object)) {
                holdsOther = true;
                break;
            }
        }
        if (object && !holdsOther)
            top.append(object);
    }
    return GraphicsGroupData::create(top);
}

void vGLWidget::selectInRect(const QRectF &sceneRect, bool intersect)
{
    const vxGraphics root = model();
    if (!root)
        return;
    QList<TGraphicsBase> found;
    {
        DocumentGuard::Hold hold(DocumentGuard::Read);
        auto *base = root.as<GraphicsBaseData>();
        const QRectF rect = base->transform().inverted().mapRect(sceneRect);
        if (isDocumentObject(root) && isGroupFamily(root)) {
            collectInRect(root, rect, intersect, found);
        } else {
            const QRectF bounds = base->boundingRect();
            if (intersect ? rect.intersects(bounds) : rect.contains(bounds))
                setSelected(root, true, true);
            return;
        }
    }
    selectObjects(found, true);
}

bool vGLWidget::selectedFreeMesh(vxGraphics &out)
{
    if (!accumulateSelection() || groupOf(selection)->childCount() != 1)
        return false;
    vxGraphics object = firstSelected();
    if (isTemplate(object))
        object = object.as<GraphicsBaseData>()->parent();
    if (!object || object->classId() != 0x01004101u)
        return false;
    out = object;
    return true;
}

bool vGLWidget::targetGroup(vxGraphics &out)
{
    for (vxGraphics object = firstSelected(); object;
         object = object.as<GraphicsBaseData>()->parent()) {
        if (hasBits(object, 0x01000182u)) {
            out = object;
            return true;
        }
    }
    const vxGraphics root = model();
    if (hasBits(root, 0x01000182u)) {
        out = root;
        return true;
    }
    return false;
}

// Layers -----------------------------------------------------------------------------------------

bool vGLWidget::activeLayer(vxGraphics &out)
{
    const vxGraphics root = model();
    if (!hasBits(root, 0x01000180u))
        return false;
    if (!TLayerData::findSelectionLayer(root, out))
        out = root;
    return true;
}

void vGLWidget::setActiveLayer(const vxGraphics &layer)
{
    const vxGraphics root = model();
    if (!root)
        return;
    if (hasBits(root, 0x01000180u)) {
        TLayerData::clearActive(root);
    } else {
        for (const vxGraphics &child : groupOf(root)->childList()) {
            if (hasBits(child, 0x01000180u))
                TLayerData::clearActive(child);
        }
    }
    if (hasBits(layer, 0x01000180u))
        TLayerData::setActive(layer, true);
    emit hub()->activeLayerChanged(layer);
}

// Controls and tools -----------------------------------------------------------------------------

void vGLWidget::addControl(const vxGraphics &control)
{
    if (!control || groupOf(controls)->contains(control))
        return;
    groupOf(controls)->append(control);
    control.as<GraphicsBaseData>()->toolActivated();
    emit hub()->controlsChanged();
}

void vGLWidget::removeControl(const vxGraphics &control)
{
    if (!control)
        return;
    control.as<GraphicsBaseData>()->toolDeactivated();
    groupOf(controls)->remove(control);
    forgetControl(control);
    emit hub()->controlsChanged();
}

void vGLWidget::forgetControl(const vxGraphics &control)
{
    // A removed control held here would outlive its removal until the pointer next moves, still
    // answering the hub's signals. The drag's grabber is left to the release, which also gives the
    // document back.
    if (hovered == control)
        hovered.reset();
    if (lastClicked == control)
        lastClicked.reset();
}

void vGLWidget::removeControls(int classId)
{
    const QList<TGraphicsBase> list = controlsOfType(classId);
    for (const vxGraphics &control : list)
        removeControl(control);
    emit hub()->controlsChanged();
}

void vGLWidget::clearControls()
{
    const QVector<vxGraphics> list = groupOf(controls)->childList();
    for (const vxGraphics &control : list) {
        if (control)
            control.as<GraphicsBaseData>()->toolDeactivated();
    }
    groupOf(controls)->clear();
    for (const vxGraphics &control : list)
        forgetControl(control);
    emit hub()->controlsChanged();
}

bool vGLWidget::findControl(int classId, vxGraphics &out) const
{
    for (const vxGraphics &control : groupOf(controls)->childList()) {
        if (control && control->classId() == quint32(classId)) {
            out = control;
            return true;
        }
    }
    return false;
}

QList<TGraphicsBase> vGLWidget::controlsOfType(int classId) const
{
    QList<TGraphicsBase> list;
    for (const vxGraphics &control : groupOf(controls)->childList()) {
        if (control && (classId == 0 || control->classId() == quint32(classId)))
            list.append(control);
    }
    return list;
}

bool vGLWidget::hasControl(int classId) const
{
    vxGraphics found;
    return findControl(classId, found);
}

bool vGLWidget::isControl(const vxGraphics &object) const
{
    return groupOf(controls)->contains(object);
}

bool vGLWidget::cancelEditControls()
{
    if (focusWidget() != this)
        return false;
    emit hub()->cancelChanges();
    bool removed = false;
    for (const quint32 id :
         {AbstractToolData::TransformFrameControl, AbstractToolData::CurveNodesControl}) {
        if (hasControl(int(id))) {
            removeControls(int(id));
            removed = true;
        }
    }
    return removed;
}

void vGLWidget::setActiveTool(const vxGraphics &newTool)
{
    if (tool) {
        tool.as<GraphicsBaseData>()->toolDeactivated();
        retired.append(tool);
    }
    emit hub()->beforeToolChange();
    tool = newTool;
    if (tool)
        tool.as<GraphicsBaseData>()->toolActivated();
    validateObjects();
    update();
    emit hub()->toolSelected(tool);
}

void vGLWidget::setCanvasCursor(const QCursor &cursor)
{
    cursorShown = cursor;
    setCursor(cursor);
}

// Options ----------------------------------------------------------------------------------------

void vGLWidget::setViewOption(int bits, bool on)
{
    if (on)
        options |= bits;
    else
        options &= ~bits;
    makeWorkspaceControls(this, options);
}

void vGLWidget::addViewOptions(int bits)
{
    options |= bits;
    makeWorkspaceControls(this, options);
}

void vGLWidget::setParametersSelection(bool on)
{
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    store.setValue(QStringLiteral("004"), on ? QStringLiteral("1") : QStringLiteral("0"));
    selectParameters = on;
    emit hub()->parameterChanged(4);
}

void vGLWidget::appendObjectToDebugLayer(const vxGraphics &object)
{
    const vxGraphics root = model();
    if (!root || !object)
        return;
    DocumentGuard::Hold hold(DocumentGuard::Edit);
    auto *base = root.as<GraphicsBaseData>();
    if (base->indexOf(debugGroup) < 0)
        base->appendChild(debugGroup);
    debugGroup.as<GraphicsBaseData>()->appendChild(object);
}

QColor vGLWidget::selectionColor()
{
    const QColor fallback(0xa4, 0xcd, 0xfd);
    QSettings store(QStringLiteral("tessarin_config"), QString());
    const QColor color(store.value(QStringLiteral("selected_color"), fallback.name()).toString());
    return color.isValid() ? color : fallback;
}

// Rendering relay --------------------------------------------------------------------------------

void vGLWidget::setClock(std::function<qint64()> source)
{
    if (source) {
        clock = std::move(source);
        return;
    }
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    clock = [timer] { return timer->elapsed(); };
}

void vGLWidget::_render_started(const QString &)
{
    if (rendering)
        return;
    rendering = true;
    renderingChangesDrawing = hub()->announcedWorkChangesDrawing();
    progress = 1;
    barShownPercent = -1;
    renderStart = now();
    // A kind that reports no progress while it generates still shows that the pass runs.
    const qint64 started = renderStart;
    QTimer::singleShot(ProgressDelayMs + 20, this, [this, started] {
        if (rendering && renderStart == started)
            _render_progress(QString(), progress);
    });
}

void vGLWidget::_render_progress(const QString &, int percent)
{
    if (renderStart < 0 || now() - renderStart < ProgressDelayMs)
        return;
    progress = std::max(progress, percent);
    // The progress bar takes the bottom of the canvas, where the bookmark frame sits.
    if (QWidget *controls = workspaceControlsOf(this); controls && (options & ProgressBarOption))
        controls->hide();
    // At once: work on this thread (a conversion, an export) holds the event loop while it
    // reports. A report that leaves the bar as it is draws nothing: a frame during a pass may
    // wait for the pass's next checkpoint, and a kind can report hundreds of times.
    if (barShownPercent < 0 || barShownPercent != std::min(progress, 100))
        repaint();
}

void vGLWidget::_render_finished(bool)
{
    // What the pass left is drawn anew, whether or not a group asks to record its lists. Work that
    // only read the document left the drawing as it was.
    if (renderingChangesDrawing)
        ++contentGeneration;
    renderingChangesDrawing = true;
    rendering = false;
    disposeRetired();
    progress = -1;
    barShownPercent = -1;
    if (QWidget *controls = workspaceControlsOf(this); controls && (options & OverlayOption))
        controls->show();
    if (workspaceUpdatePending)
        _update_workspace();
    update();
}

void vGLWidget::disposeRetired()
{
    if (retired.isEmpty())
        return;
    // No worker may be walking what is disposed: a pass that began meanwhile pauses.
    DocumentGuard::Hold hold(DocumentGuard::Read);
    while (!retired.isEmpty()) {
        const vxGraphics object = retired.takeFirst();
        if (object)
            object->dispose();
    }
}

// Input that the view needs -----------------------------------------------------------------------

void vGLWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Alt)
        altHeld = true;
    QOpenGLWidget::keyPressEvent(event);
}

void vGLWidget::keyReleaseEvent(QKeyEvent *event)
{
    altHeld = false;
    QOpenGLWidget::keyReleaseEvent(event);
}

void vGLWidget::mouseMoveEvent(QMouseEvent *event)
{
    cursorWidgetPos = event->pos();
    focusTimer.start();
    QOpenGLWidget::mouseMoveEvent(event);
}

void vGLWidget::setShowBounds(bool on)
{
    QSettings store("tessarin_config", "project_config");
    store.setValue("002", on ? "1" : "0");
    showBounds = on;
}

void vGLWidget::setShowSelection(bool on)
{
    QSettings store("tessarin_config", "project_config");
    store.setValue("003", on ? "1" : "0");
    showSelection = on;
}
