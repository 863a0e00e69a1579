#pragma once

#include "model/GraphicsBaseData.h"

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;
class vGLWidget;

// The base of every canvas tool and control: a QObject (signals, the "tool_type" property, the
// scroll timer) and a document object the canvas holds by handle and calls through the canvas
// event operations. The event operations keep their empty or refusing defaults here.
//
// Type codes: the tools answer their "tool_type" (1 selection, 2 mask brush, 3 form creator,
// 4 pencil, 5 lasso mask, 6 ruler, 7 zoom, 8 fill; 0 without the property, the hand tool); the
// controls answer constants (0x1001003 transform frame, 0x1001004 curve nodes, 0x1001005
// allocation marker).
//
// THREAD-SAFETY: GUI thread only, like the canvas it works on.
class AbstractToolData : public QObject, public GraphicsBaseData
{
    Q_OBJECT

public:
    enum ToolType {
        HandTool = 0,
        SelectionTool = 1,
        MaskBrushTool = 2,
        FormCreatorTool = 3,
        PencilTool = 4,
        LassoMaskTool = 5,
        RulerTool = 6,
        ZoomTool = 7,
        FillTool = 8,
    };
    enum ControlType : quint32 {
        TransformFrameControl = 0x01001003u,
        CurveNodesControl = 0x01001004u,
        AllocationControl = 0x01001005u,
    };

    // The canvas may be null (a tool made by newInstance); the previous cursor is then the arrow.
    explicit AbstractToolData(vGLWidget *canvas);
    ~AbstractToolData() override;

    quint32 classId() const override;
    // Puts back the cursor the canvas had when the tool was made.
    void toolDeactivated() override;

    // The widget of the tool-options area; null hides the area.
    virtual QWidget *optionsWidget() { return nullptr; }
    // The canvas broke off a drag this object took (a context menu, a second button): no
    // dragFinished follows.
    virtual void dragDropped() {}
    // A drag of this tool traces the pointer's path (a lasso, a pencil line, a brush stroke):
    // the canvas hands it every move of the drag, none folded into a later one while the window
    // catches up.
    virtual bool tracesPath() const { return false; }
    virtual void holdSelf() {}
    virtual void dropSelf() {}

    vGLWidget *canvas() const { return canvasWidget.data(); }
    const QCursor &toolCursor() const { return cursorOfTool; }
    void setToolCursor(const QCursor &cursor) { cursorOfTool = cursor; }
    const QCursor &previousCursor() const { return cursorBefore; }
    // Shows the tool cursor on the canvas.
    void showToolCursor();
    QTimer &scrollTimer() { return scroller; }

    // The tool of a handle, or null when the object is no tool or control of this kind.
    static AbstractToolData *of(const vxGraphics &object);
    // A cursor image of the resources (":/cursors/resources/cursors/<name>.png"); with
    // highResolution the "@2x" variant is taken when the application's device pixel ratio is
    // exactly 2.0. The hot spot is the top-left pixel, or the centre with centredHotSpot.
    static QString cursorPath(const QString &name, bool highResolution);
    static QCursor loadCursor(const QString &name, bool highResolution, bool centredHotSpot);

private slots:
    // Scrolls the view toward the pointer when it lies outside the visible part of the scene.
    void _validate_screen_view();

private:
    QPointer<vGLWidget> canvasWidget;
    QCursor cursorOfTool;
    QCursor cursorBefore;
    QTimer scroller;
};
