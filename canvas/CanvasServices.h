#pragma once

#include "model/vxGraphics.h"

#include <QBrush>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <functional>

class QDropEvent;
class QObject;
class QUndoCommand;
class QWidget;
class vGLWidget;
struct MaskEditRequest;
struct PencilEditRequest;

// What the canvas tools need from the layers above the canvas: the undo command of a move, the
// object registry behind the item views, the rubber-band frame. The program installs them once
// at start-up (installCanvasServices); tests install them the same way. GUI thread only.
struct CanvasServices
{
    // The undo command that moves objects by a transform (its redo applies the transform).
    std::function<QUndoCommand *(const QString &text, const QList<TGraphicsBase> &objects,
                                 const QTransform &transform, vGLWidget *canvas)>
        moveCommand;
    // The object an item of a gallery or preset view names by object id; null when none. Must
    // not add entries.
    std::function<vxGraphics(quint32 id)> objectLookup;
    // A new rubber-band frame for a canvas; the tools set its rectangle with fitTo and read it
    // back with boundingRect.
    std::function<vxGraphics(QWidget *canvas)> makeFrame;
    // The widget a drop comes from. QDropEvent::source() by default; tests, whose drops run
    // without a live drag loop, read it from where they put it.
    std::function<QObject *(const QDropEvent *event)> dropSource;
    // A new curve control editing a curve (its nodes mapped by the transform), with the given
    // parent; and the curve a control edits. Unset, no curve control is opened.
    std::function<vxGraphics(vGLWidget *canvas, const vxGraphics &curve,
                             const QTransform &transform, const vxGraphics &parent)>
        makeCurveControl;
    std::function<vxGraphics(const vxGraphics &control)> curveOfControl;

    // Records a mask tool's (brush, fill) region or wrinkle as one undo step on the canvas and fills in the
    // request's answers (MaskEditRequest). Unset: the tools paint nothing.
    std::function<void(MaskEditRequest &request, vGLWidget *canvas)> maskEdit;

    // Records a pencil stroke or polyline as one undo step (the form, template, growth and curve
    // it needs) and fills in the request's answers (PencilEditRequest). Unset: the pencil draws
    // nothing.
    std::function<void(PencilEditRequest &request, vGLWidget *canvas)> pencilEdit;
};

CanvasServices &canvasServices();
