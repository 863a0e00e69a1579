#pragma once

#include "model/GraphicsBaseData.h"

#include <QColor>
#include <QRectF>

class QWidget;

// The rubber-band rectangle that canvas tools show while the user drags: a one-pixel outline,
// axis-parallel in the widget whatever the view, with a transparent inside. It lives in the
// canvas's controls and never in a document or a file.
class SelectionFrameData : public GraphicsBaseData
{
public:
    static constexpr quint32 ClassId = 0x01001002u;

    // The widget is the tool's canvas; the frame keeps nothing of it.
    explicit SelectionFrameData(QWidget *widget = nullptr);

    static vxGraphics create(QWidget *widget);
    static QRectF frameRect(const vxGraphics &frame);
    // Stored as given: a negative width or height stays negative.
    static void setFrameRect(const vxGraphics &frame, const QRectF &rect);
    static SelectionFrameData *of(const vxGraphics &object);

    // The outline colour: the setting "frame_color", #a4cdfd when it is missing or no colour.
    static QColor configuredColor();

    quint32 classId() const override { return ClassId; }
    GraphicsData *newInstance() const override { return new SelectionFrameData; }
    QRectF boundingRect() const override { return rect; }
    // Tools set the frame through the generic operation too.
    void fitTo(const QRectF &r) override { rect = r; }
    void draw(DrawContext &context) override;

    QColor penColor;
    QRectF rect;
};
