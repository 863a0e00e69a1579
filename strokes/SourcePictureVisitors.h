#pragma once

#include "model/GraphicsData.h"

#include <QPointF>

// Walks over document trees that detach or replace the pictures strokes objects sample. They run
// on the GUI thread while no render or preview pass walks the tree (the caller holds the
// document guard's edit hold, as every tree edit does).

// "Clear All Images": every template drops the four pictures of its own passes; a free mesh also
// drops its own source picture, while a plain strokes group keeps its.
class ClearSourceImages : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override;
};

// After a section got a new picture: every strokes group below it samples the section's picture
// again and renders from scratch. The templates themselves are left alone.
class NeedRenderAll : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override;
};

// For gallery copies: each strokes group gets the given picture as its own, its mask joined to
// it, and is moved by the offset.
class PinMaskSetter : public vxObjectAcceptor
{
public:
    PinMaskSetter(const vxGraphics &picture, const QPointF &offset)
        : picture(picture), offset(offset)
    {}
    bool visit(const vxGraphics &object) override;

    vxGraphics picture;
    QPointF offset;
};

// Objects arriving from a gallery or the clipboard must not bring pictures of another document:
// sections and strokes groups lose their own pictures and sample where they land.
class SourceImageCleaner : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override;
};
