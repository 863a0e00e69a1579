#pragma once

#include "model/GraphicsBaseData.h"

// What the canvas draws first: the installed document's page in the page colour and, around it,
// a large area in the outside colour. Without a document the whole area has the outside colour.
// GUI thread only.
class BackgroundData : public GraphicsBaseData
{
public:
    BackgroundData();
    ~BackgroundData() override;

    // A background of the area; the page colour starts white.
    static vxGraphics create(const QRectF &rect, const QColor &outsideColor);

    quint32 classId() const override { return 0x01000001u; }
    GraphicsData *newInstance() const override { return new BackgroundData; }
    QRectF boundingRect() const override { return rectangle; }
    void draw(DrawContext &context) override;

    // The page colour: the project's background colour.
    QColor color() const { return pageColor; }
    // Marks the background changed even when the colour is the same.
    void setColor(const QColor &color);
    QColor outsideColor() const { return outside; }

private:
    QRectF rectangle{-10000.0, -10000.0, 20000.0, 20000.0};
    QColor outside = Qt::white;
    QColor pageColor = Qt::white;
};
