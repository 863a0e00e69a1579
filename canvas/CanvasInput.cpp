// Mouse and key input of the canvas: Qt events become the canvas event operations of the
// controls and the active tool; the keys that work whatever the tool (Space for the hand, Tab to
// walk the selection, Escape to drop edit controls or the selection) live here too.

#include "canvas/vGLWidget.h"

#include "canvas/AbstractToolData.h"
#include "canvas/CanvasLiveMove.h"
#include "canvas/FillerToolData.h"
#include "canvas/FormCreatorToolData.h"
#include "canvas/HandToolData.h"
#include "canvas/MaskLassoToolData.h"
#include "canvas/MaskToolData.h"
#include "canvas/PencilToolData.h"
#include "canvas/RulerToolData.h"
#include "canvas/SelectionToolData.h"
#include "canvas/ZoomToolData.h"
#include "model/ClassFamilies.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsGroupData.h"
#include "model/PreviewedEdits.h"
#include "model/vEnvironmentHub.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <utility>

// The tool that took the last key press, kept so that handleKeyRelease gives the release to that
// same object even if the active tool has changed meanwhile. Static, so all canvases share it.
vxGraphics vGLWidget::keyAcceptorTool;
// Set when the model took the press instead. Only the fact is kept; the model itself is looked up
// again at the release.
bool vGLWidget::keyAcceptorModel = false;

// initializeGL runs this again for each new context, so it has to work from any state; the release
// at the end copes with nothing being held.
void vGLWidget::resetInputState()
{
    pressed = false;
    dragging = false;
    movedSincePress = false;
    temporaryHand = false;
    temporaryZoom = false;
    altHeld = false;
    releaseDocumentForDrag();
}

bool vGLWidget::contextMenuShown() const
{
    // A property that was never set reads as false.
    return hub()->property("__context_shown").toBool();
}

int vGLWidget::activeToolType() const
{
    // Without a tool the answer is 0, and that value may be stored in savedToolType.
    return tool ? int(tool->classId()) : 0;
}

// Climbs the parent chain starting with the object itself, so the canvas counts as its own child
// and null gives false.
bool vGLWidget::isCanvasOrChild(const QObject *object) const
{
    for (const QObject *o = object; o; o = o->parent()) {
        if (o == this)
            return true;
    }
    return false;
}

// The flag allows one hold a drag, so that the single release in releaseDocumentForDrag balances
// it.
void vGLWidget::holdDocumentForDrag()
{
    if (documentHeldForDrag)
        return;
    DocumentGuard::instance().hold(true);
    documentHeldForDrag = true;
}

void vGLWidget::releaseDocumentForDrag()
{
    // Whatever ended the drag, what it moved takes its place among the other objects again.
    CanvasLiveMove::end(this);
    keepEveryMove(false);
    // The live move and the move folding above are ended even when no document is held, as on an
    // ordinary press. Only the guard's release depends on the flag, since it must match a hold.
    if (!documentHeldForDrag)
        return;
    documentHeldForDrag = false;
    DocumentGuard::instance().release();
    // What the held passes would have done is asked for again.
    hub()->setRenderAllPending(true);
}

// Abandons a drag: a tool that had grabbed it gets dragDropped in place of dragFinished, and then
// the document is let go. With no drag under way it just clears the press.
void vGLWidget::dropDrag()
{
    if (dragging && grabber) {
        // A handle of its own keeps the object reachable should the callback change grabber.
        const vxGraphics target = grabber;
        if (AbstractToolData *taken = AbstractToolData::of(target))
            taken->dragDropped();
    }
    dragging = false;
    grabber.reset();
    pressed = false;
    releaseDocumentForDrag();
}

void vGLWidget::keepEveryMove(bool kept)
{
    // Moves that queue up while the window is busy (a long frame, a loaded machine) are
    // otherwise folded into the last one, and a traced path cuts straight across the corners
    // the pointer went round meanwhile. Hover and the other drags keep the folding: they only
    // need where the pointer is now.
    if (kept == everyMoveKept)
        return;
    // The attribute belongs to the whole application, so its former value is saved on the way in
    // and put back on the way out. If it was on, tracing turns it off and the end turns it on; if
    // it was off, it stays off throughout. The early return above keeps a second call from saving
    // the value already changed.
    everyMoveKept = kept;
    if (kept)
        movesFoldedBefore = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, !kept && movesFoldedBefore);
}

// Installed on the application, so it sees the events of every object: mouse events are handled
// only for the canvas itself, key events for the canvas and its children. Returning true stops the
// event there; false lets Qt deliver it as usual.
bool vGLWidget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // Checked before the watched object, so while the menu is shown a mouse event anywhere in
        // the application drops the drag.
        if (contextMenuShown()) {
            dropDrag();
            return false;
        }
        if (watched != this)
            return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        bool consumed = false;
        // Cleared before the handlers run. If it is set by the time they return, the objects were
        // validated during the step and the validation below is skipped.
        stepValidated = false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A right press is left to Qt and does not start a press here; contextMenuEvent deals
            // with the menu request.
            if (mouse->button() == Qt::RightButton)
                return false;
            fillSceneEvent(mouse);
            consumed = handleMousePress(mouse);
            break;
        case QEvent::MouseButtonRelease:
            fillSceneEvent(mouse);
            consumed = handleMouseRelease(mouse);
            break;
        case QEvent::MouseButtonDblClick:
            fillSceneEvent(mouse);
            consumed = handleMouseDoubleClick(mouse);
            break;
        default:
            // Only MouseMove gets here, as the outer cases admit four event types and three are
            // handled above.
            focusTimer.start();
            setCursor(cursorShown);
            cursorWidgetPos = mouse->pos();
            fillSceneEvent(mouse);
            consumed = handleMouseMove(mouse);
            break;
        }
        if (consumed) {
            if (!std::exchange(stepValidated, false))
                validateObjects();
            update();
        }
        return consumed;
    }
    case QEvent::KeyPress:
        // Keys typed into the panels, dialogs and editors stay theirs.
        return isCanvasOrChild(watched) && handleKeyPress(static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease:
        return isCanvasOrChild(watched) && handleKeyRelease(static_cast<QKeyEvent *>(event));
    case QEvent::HoverEnter:
        if (watched == this)
            setCursor(cursorShown);
        return false;
    default:
        return false;
    }
}

// Has to run before each mouse handler, because the handlers ignore the Qt event and read
// canvasEvent. The inverse of the view takes widget pixels to canvas coordinates: with zoom 2 and
// a shift of (100, 50), the widget point (300, 250) becomes (100, 100).
void vGLWidget::fillSceneEvent(QMouseEvent *event)
{
    const QPointF widgetPos = event->localPos();
    canvasEvent.advance(widgetPos, view.inverted().map(widgetPos), event->screenPos());
    canvasEvent.setButtons(event->button(), event->buttons());
    canvasEvent.setModifiers(event->modifiers());
}

bool vGLWidget::handleMousePress(QMouseEvent *)
{
    // A press while a drag is taken (a second button) ends that drag without its finish.
    if (dragging && grabber) {
        const vxGraphics target = grabber;
        if (AbstractToolData *taken = AbstractToolData::of(target))
            taken->dragDropped();
    }
    releaseDocumentForDrag();
    // A press only arms the state. The first move decides whether it becomes a drag, and a release
    // without any move makes it a click.
    pressed = true;
    dragging = false;
    movedSincePress = false;
    grabber.reset();
    lastClicked.reset();
    return true;
}

// Works in three phases: with no button down it tracks hover, on the first move after a press it
// looks for an object to take the drag, and on later moves it feeds that object. Moves that nobody
// grabbed go to every control and to the tool as plain mouseMoved calls.
bool vGLWidget::handleMouseMove(QMouseEvent *)
{
    // Held by value, so callbacks that add or remove controls do not disturb the loops below.
    const QVector<vxGraphics> controlList = groupOf(controls)->childList();
    if (!pressed) {
        if (hovered && !baseOf(hovered)->acceptsHover(canvasEvent)) {
            // The old control is let go before it is told, so a new one can be found within the
            // same event.
            const vxGraphics left = hovered;
            hovered.reset();
            baseOf(left)->hoverLeft(canvasEvent);
        }
        // Controls react to hover only under the selection tool, and the first in the list that
        // accepts wins.
        if (!hovered && activeToolType() == AbstractToolData::SelectionTool) {
            for (const vxGraphics &control : controlList) {
                if (control && baseOf(control)->acceptsHover(canvasEvent)) {
                    hovered = control;
                    baseOf(control)->hoverEntered(canvasEvent);
                    break;
                }
            }
        }
        if (hovered)
            baseOf(hovered)->hoverMoved(canvasEvent);
    } else if (!movedSincePress) {
        // The one chance to start a drag, with no minimum distance. Controls are asked before the
        // tool. If nobody accepts, the remaining moves of this press start nothing and its release
        // is not a click.
        if (activeToolType() == AbstractToolData::SelectionTool) {
            for (const vxGraphics &control : controlList) {
                if (control && baseOf(control)->acceptsDrag(canvasEvent)) {
                    grabber = control;
                    break;
                }
            }
        }
        if (!grabber && tool && baseOf(tool)->acceptsDrag(canvasEvent))
            grabber = tool;
        if (grabber) {
            // The document is held before dragStarted, so the grabber begins its work with the
            // hold in place.
            dragging = true;
            holdDocumentForDrag();
            if (const AbstractToolData *taker = AbstractToolData::of(grabber);
                grabber == tool && taker && taker->tracesPath())
                keepEveryMove(true);
            baseOf(grabber)->dragStarted(canvasEvent);
        }
    }
    // Set by hover moves too; the next press clears it again.
    movedSincePress = true;

    if (dragging && grabber) {
        // Sent before every step of a drag. The move that starts a drag gets here as well, so
        // dragStarted is followed at once by dragMoved with the same position.
        emit hub()->renderingBreak();
        // A copy: the grabber may replace itself as the active tool.
        const vxGraphics target = grabber;
        baseOf(target)->dragMoved(canvasEvent);
        return true;
    }
    for (const vxGraphics &control : controlList) {
        if (control)
            baseOf(control)->mouseMoved(canvasEvent);
    }
    if (const vxGraphics active = tool)
        baseOf(active)->mouseMoved(canvasEvent);
    return false;
}

// Ends a drag, ignores a press that moved without a taker, or turns a still press into a click.
bool vGLWidget::handleMouseRelease(QMouseEvent *)
{
    if (dragging && grabber) {
        const vxGraphics target = grabber;
        // The finish runs with the document still held and the drag still marked; releasing first
        // would end the live move before the grabber has completed its edit.
        baseOf(target)->dragFinished(canvasEvent);
        dragging = false;
        grabber.reset();
        pressed = false;
        releaseDocumentForDrag();
        return true;
    }
    // pressed is already false after a dropped drag, and also at the second release of a double
    // click, which therefore makes no further click.
    if (movedSincePress || !pressed) {
        pressed = false;
        return false;
    }
    pressed = false;
    const QVector<vxGraphics> controlList = groupOf(controls)->childList();
    // Controls are offered the click before the tool. The taker is remembered in lastClicked,
    // where a following double click finds it.
    for (const vxGraphics &control : controlList) {
        if (control && baseOf(control)->acceptsClick(canvasEvent)) {
            lastClicked = control;
            baseOf(control)->clicked(canvasEvent);
            return true;
        }
    }
    const vxGraphics active = tool;
    if (active && baseOf(active)->acceptsClick(canvasEvent)) {
        lastClicked = active;
        baseOf(active)->clicked(canvasEvent);
        return true;
    }
    return false;
}

// Qt sends press, release, double click, release: the double click takes the place of the second
// press. It goes to whatever took the first click, and is left alone if nothing did.
bool vGLWidget::handleMouseDoubleClick(QMouseEvent *)
{
    if (!lastClicked)
        return false;
    const vxGraphics target = lastClicked;
    lastClicked.reset();
    pressed = false;
    baseOf(target)->doubleClicked(canvasEvent);
    return true;
}

// Offers the key to the active tool, then to the model, and only if both decline to the temporary
// hand and zoom tools. The taker is recorded for the release; each press, repeats included,
// forgets the previous one.
bool vGLWidget::handleKeyPress(QKeyEvent *key)
{
    keyAcceptorTool.reset();
    keyAcceptorModel = false;
    bool consumed = false;
    const vxGraphics active = tool;
    const vxGraphics root = model();
    if (active && baseOf(active)->keyPressed(key)) {
        keyAcceptorTool = active;
        consumed = true;
    } else if (root && baseOf(root)->keyPressed(key)) {
        keyAcceptorModel = true;
        consumed = true;
    }
    if (key->key() == Qt::Key_Alt)
        altHeld = true;

    if (!hub()->panelEditing()) {
        // Lets handleKeyRelease act on the coming release. Skipped while a panel is being edited,
        // so such a press does not rearm it.
        keyReleased = false;
        // The temporaryHand check keeps a repeating Space from saving the hand itself as the tool
        // to return to. The canvas must have the focus itself; a focused child does not count.
        if (!temporaryHand && !consumed && hasFocus()) {
            if (key->key() == Qt::Key_Space) {
                savedToolType = activeToolType();
                temporaryHand = true;
                setActiveTool(HandToolData::create(this));
                // Z counts only without modifiers, so combinations such as Ctrl+Z do not switch
                // the tool.
                consumed = true;
            } else if (key->key() == Qt::Key_Z && key->modifiers() == Qt::NoModifier) {
                savedToolType = activeToolType();
                temporaryZoom = true;
                setActiveTool(ZoomToolData::create(this));
                consumed = true;
            }
        }
    }
    if (consumed) {
        validateObjects();
        update();
    }
    return consumed;
}

bool vGLWidget::handleKeyRelease(QKeyEvent *key)
{
    // A held key repeats as release and press pairs; acting on those releases would end the
    // temporary tool while the key is still down.
    if (key->isAutoRepeat())
        return false;
    // One release has been handled since the last press that cleared the flag. With two keys held,
    // the second to come up only clears altHeld.
    if (keyReleased) {
        altHeld = false;
        return false;
    }
    // Whichever key comes up ends the temporary tool. The earlier one is made anew from its type
    // code, so its former object is not brought back.
    if (temporaryHand || temporaryZoom) {
        temporaryHand = false;
        temporaryZoom = false;
        setToolByType(savedToolType);
        altHeld = false;
        keyReleased = true;
        return false;
    }

    bool consumed = false;
    if (keyAcceptorTool) {
        const vxGraphics acceptor = keyAcceptorTool;
        // Forgotten before the call, so the release is delivered once even if the callback leads
        // back here.
        keyAcceptorTool.reset();
        baseOf(acceptor)->keyReleased(key);
        consumed = true;
    }
    if (keyAcceptorModel) {
        keyAcceptorModel = false;
        // The model may be gone since the press; the release then counts as consumed without being
        // delivered.
        if (const vxGraphics root = model())
            baseOf(root)->keyReleased(key);
        consumed = true;
    }
    if (!consumed) {
        // Reached only if neither tool nor model took the press. Tab steps to the lower index
        // among the siblings and Backtab to the higher.
        if (key->key() == Qt::Key_Tab) {
            selectSibling(false);
        } else if (key->key() == Qt::Key_Backtab) {
            selectSibling(true);
        } else if (key->key() == Qt::Key_Escape && accumulateSelection() &&
                   QApplication::focusWidget() == this) {
            // Each Escape undoes one layer: first the previewed edits, then the frame and node
            // controls, and last the selection. All three end in the same notification and redraw
            // below.
            if (cancelPreviewedEdits()) {
                // The frame stays on the objects, back where they were; the next Escape
                // removes it.
            } else if (hasControl(int(AbstractToolData::TransformFrameControl)) ||
                       hasControl(int(AbstractToolData::CurveNodesControl))) {
                removeControls(int(AbstractToolData::TransformFrameControl));
                removeControls(int(AbstractToolData::CurveNodesControl));
            } else {
                unselectAll(true);
            }
            emit hub()->selectionChanged();
            validateObjects();
            update();
            altHeld = false;
            keyReleased = true;
            return true;
        }
    }
    altHeld = false;
    keyReleased = true;
    if (consumed) {
        validateObjects();
        update();
    }
    return consumed;
}

// Replaces the selection with the neighbour of its first object under the same parent; the other
// selected objects play no part in the choice.
void vGLWidget::selectSibling(bool next)
{
    const vxGraphics first = firstSelected();
    if (!first)
        return;
    const vxGraphics parent = baseOf(first)->parent();
    if (!parent)
        return;
    const int n = baseOf(parent)->childCount();
    // Also keeps the remainder below from dividing by zero.
    if (n <= 0)
        return;
    int i = baseOf(parent)->indexOf(first);
    i = next ? i + 1 : i - 1;
    // Wraps at both ends. The remainder of a negative number is negative in C++, hence the added
    // n: with 5 children, stepping back from 0 gives -1, then 4, while stepping on from 4 gives 5,
    // then 0.
    i = ((i % n) + n) % n;
    selectObjects({baseOf(parent)->childAt(i)}, true);
    emit hub()->updateWorkspace();
}

void vGLWidget::setToolByType(int type)
{
    // The zoom tool (7) is made only while Z is held; its code and the codes of tools the
    // canvas does not have give the selection tool.
    switch (type) {
    case AbstractToolData::FormCreatorTool:
        setActiveTool(FormCreatorToolData::create(this));
        return;
    case AbstractToolData::RulerTool:
        setActiveTool(RulerToolData::create(this));
        return;
    case AbstractToolData::FillTool:
        setActiveTool(FillerToolData::create(this));
        return;
    case AbstractToolData::MaskBrushTool:
        setActiveTool(MaskToolData::create(this));
        return;
    case AbstractToolData::LassoMaskTool:
        setActiveTool(MaskLassoToolData::create(this));
        return;
    case AbstractToolData::PencilTool:
        setActiveTool(PencilToolData::create(this));
        return;
    default:
        break;
    }
    setActiveTool(SelectionToolData::create(this));
}

void vGLWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // Cleared before the signal goes out, so that input arriving while a receiver shows its menu
    // finds no press or drag under way.
    pressed = false;
    dragging = false;
    movedSincePress = false;
    grabber.reset();
    releaseDocumentForDrag();
    emit hub()->contextMenuRequested(this, event);
}

void vGLWidget::focusInEvent(QFocusEvent *event)
{
    QOpenGLWidget::focusInEvent(event);
    // The canvas passes itself along, so receivers can tell which one gained the focus;
    // focusOutEvent does the same for the loss.
    emit hub()->glWidgetFocusIn(this);
}

void vGLWidget::focusOutEvent(QFocusEvent *event)
{
    QOpenGLWidget::focusOutEvent(event);
    emit hub()->glWidgetFocusOut(this);
}
