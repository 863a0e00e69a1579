/*
 * Connects a form generator plug-in to the canvas, turning its parameter changes into new or
 * altered meshes on the undo stack. A selection change loads the selected mesh's stored parameters
 * into the generator and sets the centre; a parameter change then asks the generator for curves,
 * shifts them to that centre and either edits the current mesh or creates one. meshHandle decides
 * between the two, and its address is also the token a plug-in passes back to open a transaction.
 * A transaction keeps its command in pending from begin to end, and only the end pushes it.
 */
#include "project/FormCreatorHandler.h"

#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/ClassIds.h"
#include "model/GraphicsGroupData.h"
#include "model/LogCategories.h"
#include "model/PluginInterfaces.h"
#include "model/vEnvironment.h"
#include "model/vPluginsManager.h"
#include "project/MeshCommands.h"
#include "project/UndoCommands.h"
#include "strokes/StrokesGroupData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QTransform>

namespace {

// Keeps any exception of a plug-in from leaving a Qt slot. After a false result the variables the
// call was to fill hold whatever they had at the throw, so a typeId set to 0 beforehand normally
// stays 0.
template <class F> bool guardedPluginCall(F &&call)
{
    try {
        call();
        return true;
    } catch (...) {
        qCWarning(lcProject, "A form generator threw from a call; its answer is ignored.");
        return false;
    }
}

// Generators deliver curves around the origin, and this places them in the document: with the
// centre at (300, 200) a node at (-50, 20) moves to (250, 220).
void moveNodes(QList<FormCurveData> &curves, const QPointF &by)
{
    for (FormCurveData &curve : curves) {
        for (CurveNode &node : curve.nodes) {
            node.x += by.x();
            node.y += by.y();
        }
    }
}

} // namespace

// The notifier is known only as a QObject, so its signals are connected by name at run time. The
// spelling must match the plug-in's exactly, "editingFinisfed" included; a mismatch gives only a
// run-time warning and a slot that never runs.
FormCreatorHandler::FormCreatorHandler(IFormGeneratorPlugin *generator, QObject *notifier,
                                       vGLWidget *canvas, QObject *parent)
    : QObject(parent), generator(generator), notifierObject(notifier), canvas(canvas)
{
    connect(notifier, SIGNAL(transactionBegin(void *, QString)), this,
            SLOT(_transaction_begin(void *, QString)));
    connect(notifier, SIGNAL(transactionEnd()), this, SLOT(_transaction_end()));
    connect(notifier, SIGNAL(editingFinisfed()), this, SLOT(_editing_finished()));
    connect(notifier, SIGNAL(parameterChanged()), this, SLOT(_parameters_changed()));
    connect(vEnvironment::instance(), &vEnvironment::selectionChanged, this,
            &FormCreatorHandler::_selection_changed);
    publishHandle();
}

FormCreatorHandler::~FormCreatorHandler()
{
    // A transaction left open was never pushed: the stack does not own it.
    delete pending;
    if (notifierObject)
        notifierObject->setProperty("meshHandle", QVariant());
}

// Makes one handler for each generator that answers with its type id and has both a root object
// and a notifier; the others are skipped and do not stop the loop. The handlers are children of
// parent, which deletes them.
QList<FormCreatorHandler *> FormCreatorHandler::createForRegisteredGenerators(vGLWidget *canvas,
                                                                             QObject *parent)
{
    QList<FormCreatorHandler *> made;
    vPluginsManager *manager = vPluginsManager::instance();
    for (IFormGeneratorPlugin *generator : manager->formGenerators()) {
        quint32 typeId = 0;
        if (!guardedPluginCall([&] { typeId = generator->typeId(); }))
            continue;
        QObject *root = manager->generatorObject(typeId);
        if (!root)
            continue;
        // The notifier may be the plug-in's root object itself or any object below it.
        QObject *notifier = qobject_cast<PluginNotifier *>(root);
        if (!notifier)
            notifier = root->findChild<PluginNotifier *>();
        if (!notifier) {
            qCInfo(lcProject, "Form generator 0x%08x has no notifier; nothing drives it.", typeId);
            continue;
        }
        made.append(new FormCreatorHandler(generator, notifier, canvas, parent));
    }
    return made;
}

// Publishes the address of the member, not a copy of the handle, so the plug-in sees later
// selections through the same pointer. The address is valid only while this handler lives, which
// is why the destructor clears the property.
void FormCreatorHandler::publishHandle()
{
    if (notifierObject)
        notifierObject->setProperty("meshHandle",
                                    QVariant::fromValue(static_cast<void *>(&meshHandle)));
}

void FormCreatorHandler::_selection_changed()
{
    if (!canvas)
        return;
    quint32 typeId = 0;
    guardedPluginCall([&] { typeId = generator->typeId(); });
    const vxGraphics selected = canvas->firstSelected();
    if (selected && selected->classId() == ClassIds::FreeMesh) {
        meshHandle = selected;
        // The parameters are stored on the mesh under the generator's type id, so an empty string
        // means that this generator has left none there.
        const QString parameters =
            selected->property(typeId, QVariant(QString())).toString();
        if (!parameters.isEmpty()) {
            guardedPluginCall([&] { generator->setParameters(parameters); });
        } else {
            guardedPluginCall([&] { generator->setParameters(QStringLiteral("unselected")); });
            // Such a mesh gets the middle of its bounds as centre, which the line after the
            // branches reads back.
            FreeMeshData::setCenter(selected,
                                    selected.as<GraphicsBaseData>()->boundingRect().center());
        }
        center = FreeMeshData::center(selected);
        return;
    }
    // An empty handle makes the next parameter change create a form, placed at the middle of the
    // document: bounds from (0, 0) to (800, 600) give (400, 300).
    meshHandle.reset();
    const vxGraphics document = canvas->document();
    if (document)
        center = document.as<GraphicsBaseData>()->boundingRect().center();
    guardedPluginCall([&] { generator->setParameters(QStringLiteral("unselected")); });
}

void FormCreatorHandler::_parameters_changed()
{
    if (!canvas || !canvas->document())
        return;
    FormApplyData formData;
    QString parameters;
    if (!guardedPluginCall([&] { generator->generate(formData, parameters); }))
        return;
    quint32 typeId = 0;
    guardedPluginCall([&] { typeId = generator->typeId(); });

    moveNodes(formData.rowCurves, center);
    moveNodes(formData.columnCurves, center);
    // Replaces any centre the generator filled in, so it agrees with the shift just applied to the
    // nodes.
    formData.center = center;

    if (!meshHandle) {
        // Checked before anything is made: a refused form leaves the document as it was.
        QString why;
        if (!checkFormApplyData(formData, &why)) {
            qCWarning(lcProject, "A generated form was refused: %s.", qPrintable(why));
            return;
        }
        vxGraphics section;
        if (!vEnvironment::instance()->currentSection(section) || !section)
            return;
        // The starting square lies around the origin; the shifted curves reach the mesh later
        // through applyFormData.
        const QRectF rect(-50, -50, 100, 100);
        const vxGraphics mesh = FreeMeshData::create(rect);
        StrokesGroupData *strokes = StrokesGroupData::fromHandle(mesh);
        FreeMeshData *free = FreeMeshData::fromHandle(mesh);
        if (!strokes || !free)
            return;
        const vxGraphics outline = CurveData::fromRect(rect, Qt::black, QColor(0, 0, 0, 0));
        // The mask set-up follows the same steps as vProjectHandler::createForm: a full outline,
        // switched off until needed.
        strokes->setMaskPicture(GraphicsGroupData::create({outline}));
        strokes->setMaskEnabled(false);
        if (strokes->is_transparent) {
            strokes->is_transparent = false;
            strokes->maskDirty = true;
            strokes->invalidate(8);
        }
        strokes->enbl_move = true;
        mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());

        // Up to here the mesh belongs to no document, so a failure just drops it and leaves no
        // undo step.
        if (!free->applyFormData(formData))
            return;
        mesh->setProperty(typeId, QVariant(parameters));
        FreeMeshData::setCenter(mesh, formData.center);
        // From now on further parameter changes edit this mesh instead of creating another.
        meshHandle = mesh;
        canvas->unselectAll(false);
        canvas->selectObjects({mesh}, false);
        canvas->pushUndoCommand(
            new commAddToModel(QStringLiteral("Create rosette"), section, mesh, canvas), false);
    } else {
        auto *command = new commApplyFormData(QStringLiteral("Change form"), meshHandle, formData,
                                              parameters, QTransform(), int(typeId), canvas);
        // An invalid command was never handed to the undo stack, so it is deleted here, and the
        // refresh is skipped because nothing changed.
        if (!command->isValid()) {
            delete command;
            return;
        }
        canvas->pushUndoCommand(command, true);
    }
    refreshAfterChange();
}

void FormCreatorHandler::refreshAfterChange()
{
    if (canvas)
        canvas->validateObjects();
    vEnvironment *hub = vEnvironment::instance();
    emit hub->updateWorkspace();
    emit hub->startRender();
}

void FormCreatorHandler::_editing_finished()
{
    refreshAfterChange();
}

void FormCreatorHandler::_transaction_begin(void *ptr, QString text)
{
    // Only the handle this handler gave out: a stray pointer from a plug-in is never read.
    if (!ptr || ptr != static_cast<void *>(&meshHandle) || !canvas)
        return;
    const vxGraphics object = *static_cast<const vxGraphics *>(ptr);
    if (!object)
        return;
    // A second begin closes the open transaction as its own step instead of losing it.
    if (pending)
        _transaction_end();
    // Held apart from meshHandle, which a selection change may reset or redirect before the
    // transaction ends.
    transactionObject = object;
    pending = new commChangeObject(text, transactionObject, canvas);
    canvas->clearControls();
}

// An end without a begin does nothing. The after state is stored before the push, so the stack
// receives a complete command.
void FormCreatorHandler::_transaction_end()
{
    if (!pending)
        return;
    commChangeObject *command = pending;
    // Cleared first, so that a nested call during the push finds no open transaction and cannot
    // push the same command twice.
    pending = nullptr;
    command->storeAfterState();
    transactionObject.reset();
    if (canvas)
        canvas->pushUndoCommand(command, true);
    else
        delete command;
}
