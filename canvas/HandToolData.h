#pragma once

#include "canvas/AbstractToolData.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QTimer>

// Pans the view: the scene point grabbed at the press stays under the pointer, and a release
// right after a move lets the view glide on, slowing by a tenth every step. It never changes the
// document. Its type code is 0 (no "tool_type").
class HandToolData : public AbstractToolData
{
    Q_OBJECT

public:
    explicit HandToolData(vGLWidget *canvas);
    ~HandToolData() override;

    static vxGraphics create(vGLWidget *canvas);
    static HandToolData *of(const vxGraphics &object);

    GraphicsData *newInstance() const override { return new HandToolData(nullptr); }
    void dispose() override;

    void toolActivated() override;
    void toolDeactivated() override;
    bool acceptsDrag(const vCanvasEvent &) override { return true; }
    void dragStarted(const vCanvasEvent &event) override;
    void dragMoved(const vCanvasEvent &event) override;
    void dragFinished(const vCanvasEvent &event) override;
    void holdSelf() override;
    void dropSelf() override;

    bool isGliding() const { return glideTimer.isActive(); }
    QPointF glideVelocity() const { return velocity; }
    // A release later than this after the last move does not glide.
    static constexpr int GlideWindowMs = 200;

public slots:
    void _post_shift();

private:
    QPointF pressPosition;
    QPointF velocity;
    QElapsedTimer moveClock;
    QTimer glideTimer;
    QCursor openHand;
    QCursor closedHand;
    vxGraphics self;
};
