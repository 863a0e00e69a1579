#pragma once

#include "canvas/AbstractToolData.h"

#include <QPointF>
#include <QRectF>

// Makes a new form in the section layer of the current selection: a drag spans the form's
// rectangle with a rubber band, a click (or a drag of no width or height) covers the section's
// source picture. The form itself is made by the handler, answering the hub's form request, so
// that the canvas needs nothing of the layers above it. After each form the tool asks for the
// standard tool.
class FormCreatorToolData : public AbstractToolData
{
    Q_OBJECT

public:
    explicit FormCreatorToolData(vGLWidget *canvas);
    ~FormCreatorToolData() override;

    static vxGraphics create(vGLWidget *canvas);
    static FormCreatorToolData *of(const vxGraphics &object);

    quint32 classId() const override { return FormCreatorTool; }
    GraphicsData *newInstance() const override { return new FormCreatorToolData(nullptr); }
    void dispose() override;

    void toolActivated() override;
    bool acceptsDrag(const vCanvasEvent &event) override;
    void dragStarted(const vCanvasEvent &event) override;
    void dragMoved(const vCanvasEvent &event) override;
    void dragFinished(const vCanvasEvent &event) override;
    bool acceptsClick(const vCanvasEvent &event) override;
    void clicked(const vCanvasEvent &event) override;
    void holdSelf() override;
    void dropSelf() override;

    // The rectangle a click takes: the section's source picture (inherited from the enclosing
    // sections), else the page; empty when there is neither.
    QRectF wholePictureRect() const;
    vxGraphics targetSection() const { return section; }

private:
    bool chooseSection();
    // Asks for the form; returns it, or null when the handler refused.
    vxGraphics requestForm(const QRectF &rect, bool movable);

    vxGraphics self;
    QPointF pressPoint;
    vxGraphics frame;
    vxGraphics section;
};
