#pragma once

#include <QPointF>
#include <Qt>

// The one mouse event the canvas hands to its controls and its active tool. The canvas keeps a
// single instance and refills it from every Qt mouse event: pos is the widget position, scenePos
// the document position (the widget position through the inverse of the view transform),
// screenPos the global position; the last positions are the values of the previous event.
class vCanvasEvent
{
public:
    QPointF pos() const { return widgetPos; }
    QPointF scenePos() const { return documentPos; }
    QPointF screenPos() const { return globalPos; }
    QPointF lastPos() const { return lastWidgetPos; }
    QPointF lastScenePos() const { return lastDocumentPos; }
    QPointF lastScreenPos() const { return lastGlobalPos; }
    Qt::MouseButton button() const { return pressedButton; }
    Qt::MouseButtons buttons() const { return heldButtons; }
    Qt::KeyboardModifiers modifiers() const { return keyModifiers; }

    // The next event: the current positions become the last ones.
    void advance(const QPointF &widget, const QPointF &document, const QPointF &global)
    {
        lastWidgetPos = widgetPos;
        lastDocumentPos = documentPos;
        lastGlobalPos = globalPos;
        widgetPos = widget;
        documentPos = document;
        globalPos = global;
    }
    void setButtons(Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        pressedButton = button;
        heldButtons = buttons;
    }
    void setModifiers(Qt::KeyboardModifiers modifiers) { keyModifiers = modifiers; }

private:
    QPointF widgetPos;
    QPointF documentPos;
    QPointF globalPos;
    QPointF lastWidgetPos;
    QPointF lastDocumentPos;
    QPointF lastGlobalPos;
    Qt::MouseButton pressedButton = Qt::NoButton;
    Qt::MouseButtons heldButtons;
    Qt::KeyboardModifiers keyModifiers;
};
