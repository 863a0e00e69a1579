#include "canvas/vGLWidget.h"
#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/vEnvironment.h"
#include "model/vEnvironmentHub.h"
#include "project/ClipboardFormat.h"
#include "project/CurveCommands.h"
#include "project/UndoCommands.h"
#include "project/vProjectHandler.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUndoStack>

#include <memory>

namespace {

// The commands of one paste, pushed as one step: a single command stands alone, several go
// into one macro named after the first.
class PasteStep
{
public:
    explicit PasteStep(vGLWidget *canvas) : canvas(canvas) {}
    ~PasteStep() { finish(); }

    void push(QUndoCommand *command)
    {
        if (!command)
            return;
        pending.push_back(std::unique_ptr<QUndoCommand>(command));
    }

    void finish()
    {
        if (pending.empty())
            return;
        if (pending.size() == 1) {
            canvas->pushUndoCommand(pending.front().release(), true);
            pending.clear();
            return;
        }
        QUndoStack *stack = canvas->undoStack();
        stack->beginMacro(pending.front()->text().toLower());
        for (std::size_t i = 0; i < pending.size(); ++i)
            canvas->pushUndoCommand(pending[i].release(), i + 1 == pending.size());
        stack->endMacro();
        pending.clear();
    }

private:
    vGLWidget *canvas;
    std::vector<std::unique_ptr<QUndoCommand>> pending;
};

int indexOfIn(const vxGraphics &object)
{
    return indexInParent(object);
}

} // namespace

bool vProjectHandler::canPaste()
{
    const QClipboard *clipboard = QApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    return data && (data->hasFormat(ClipboardFormat::mimeType()) ||
                    data->hasFormat(ClipboardFormat::aicbMimeType()));
}

void vProjectHandler::clipboardCopy()
{
    if (!glWidget)
        return;
    QVector<vxGraphics> list;
    QByteArray text;
    {
        // A pass may change the rendered strokes being written.
        DocumentGuard::Hold read(DocumentGuard::Read);
        // The curve under edit in a free-curve template is copied alone; the control kind
        // answers its curve through the hooks it registered.
        vxGraphics curve;
        for (const vxGraphics &control : glWidget->controlsOfType(CurveControlClassId)) {
            const vxGraphics edited = curveOfControl(control);
            if (edited && FreeCurveTemplate::isFreeCurveTemplate(baseOf(edited)->parent())) {
                curve = edited;
                break;
            }
        }
        if (curve)
            list.append(curve);
        else
            list = selectedObjects();
        const vxGraphics model = glWidget->model();
        const QTransform fold = model ? baseOf(model)->transform() : QTransform();
        text = ClipboardFormat::write(list, fold);
    }
    auto *mime = new QMimeData;
    mime->setData(ClipboardFormat::mimeType(), text);
    QApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    emit hub()->validateActions();
}

void vProjectHandler::clipboardPaste(int position)
{
    vxGraphics layer;
    if (!glWidget || !glWidget->activeLayer(layer))
        return;
    const QClipboard *clipboard = QApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data)
        return;
    if (data->hasFormat(ClipboardFormat::mimeType())) {
        pasteOwnData(layer, position, *data);
        return;
    }
    if (!data->hasFormat(ClipboardFormat::aicbMimeType()) || !ask.askPasteAICB)
        return;
    // The dialog runs its own event loop, in which the clipboard may change: the data is taken
    // before it.
    QMimeData artwork;
    artwork.setData(ClipboardFormat::aicbMimeType(), data->data(ClipboardFormat::aicbMimeType()));
    const int choice = ask.askPasteAICB(glWidget);
    if (choice == 1)
        pasteAICBAsTemplate(layer, artwork);
    else if (choice == 2)
        pasteAICBAsMask(layer, artwork);
}

void vProjectHandler::clipboardDuplicate(int position)
{
    clipboardCopy();
    clipboardPaste(position);
}

void vProjectHandler::pasteOwnData(const vxGraphics &layer, int position, const QMimeData &data)
{
    if (!glWidget || !layer)
        return;
    QVector<vxGraphics> objects;
    const ClipboardFormat::ReadResult result =
        ClipboardFormat::read(data.data(ClipboardFormat::mimeType()), objects);
    if (result == ClipboardFormat::ReadResult::NotXml)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    const vxGraphics selected = glWidget->firstSelected();
    const bool single = glWidget->hasSingleSelection();
    const bool append = position == PasteAppend;
    // Insertions go after one another, so the pasted objects keep their order.
    int itemIndex = selected ? indexOfIn(selected) + position : 0;
    int templateIndex = itemIndex;
    vxGraphics templateTarget = selected;
    if (isTemplate(templateTarget))
        templateTarget = baseOf(templateTarget)->parent();
    const vxGraphics curveTarget =
        single && FreeCurveTemplate::isFreeCurveTemplate(selected) ? selected : vxGraphics();

    PasteStep step(glWidget);
    QList<TGraphicsBase> pasted;
    QList<TGraphicsBase> curves;
    for (const vxGraphics &object : qAsConst(objects)) {
        if (object->classId() == ClassIds::Curve && curveTarget) {
            curves.append(object);
            continue;
        }
        if (isTemplate(object)) {
            if (!isStrokesGroup(templateTarget)) {
                object->dispose(); // its strokes hold it by their parent links
                continue;
            }
            if (append || !isTemplate(selected))
                step.push(new commAddToModel(QStringLiteral("paste template"), templateTarget,
                                             object, glWidget));
            else
                step.push(new commAddToModel(QStringLiteral("paste template"), templateIndex++,
                                             templateTarget, object, glWidget));
            pasted.append(object);
            continue;
        }
        object->caption += QStringLiteral(" clone");
        object->markChanged();
        const vxGraphics parent = selected ? baseOf(selected)->parent() : vxGraphics();
        if (append || !parent)
            step.push(new commAddToModel(QStringLiteral("paste item"), layer, object, glWidget));
        else
            step.push(new commAddToModel(QStringLiteral("paste item"), itemIndex++, parent, object,
                                         glWidget));
        pasted.append(object);
    }
    if (!curves.isEmpty()) {
        // Every curve goes into the template in one command. The command shows a curve control
        // on the pasted curves through the hooks the curve control kind registers (the template
        // must sit in a form for the unit square's map); without the kind, no control.
        step.push(new commAddCurveToFreeTmpl(QStringLiteral("paste curve"), curves, curveTarget,
                                             glWidget, true));
    }
    step.finish();
    if (!pasted.isEmpty())
        glWidget->selectObjects(pasted, true);
    QApplication::restoreOverrideCursor();
    emit hub()->modelChanged();
    emit hub()->transactionFinished();
    emit hub()->itemsAdded();
    emit hub()->updateWorkspace();
}
