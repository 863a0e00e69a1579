#pragma once

#include "model/vxGraphics.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

class IFormGeneratorPlugin;
class commChangeObject;
class vGLWidget;

// Drives one form-generator plug-in on the canvas's document: follows the selection to know the
// free mesh the generator works on, turns the generator's new forms into undo steps (a new mesh,
// "create rosette", or a form change of the selected one, "change form"), and wraps the edits the
// plug-in makes to an object between a transaction's begin and end into one step.
//
// The plug-in names the object of a transaction by a pointer to a handle. Only the handle this
// handler gives out is accepted: its address is the notifier's dynamic property "meshHandle"
// (a void*), which points at the selected mesh's handle (null handle when none is selected).
//
// THREAD-SAFETY: GUI thread only.
class FormCreatorHandler : public QObject
{
    Q_OBJECT
public:
    // Connects the generator's notifier (its root object, or the root's first PluginNotifier
    // child) and the hub's selection change; `notifier` may not be null.
    FormCreatorHandler(IFormGeneratorPlugin *generator, QObject *notifier, vGLWidget *canvas,
                       QObject *parent = nullptr);
    ~FormCreatorHandler() override;

    // One handler per registered generator that has a notifier; the others get none.
    static QList<FormCreatorHandler *> createForRegisteredGenerators(vGLWidget *canvas,
                                                                     QObject *parent);

    vxGraphics mesh() const { return meshHandle; }
    QPointF centre() const { return center; }
    bool transactionOpen() const { return pending != nullptr; }

private slots:
    void _transaction_begin(void *ptr, QString text);
    void _transaction_end();
    void _editing_finished();
    void _parameters_changed();
    void _selection_changed();

private:
    void refreshAfterChange();
    void publishHandle();

    IFormGeneratorPlugin *generator;
    vxGraphics meshHandle;
    QPointF center;
    vxGraphics transactionObject;
    commChangeObject *pending = nullptr;
    QObject *notifierObject;
    vGLWidget *canvas;
};
