/*
 * Puts itself into the hub as the canvas link and, when destroyed, restores the widget and link it
 * found there, so several of these can nest if they go in reverse order of creation.
 */
#pragma once

#include "model/DocumentData.h"
#include "model/vEnvironment.h"

// Stands for the canvas in the hub while it lives: the installed document is the given one.
class DocumentLink : public vCanvasLink
{
public:
    explicit DocumentLink(const vxGraphics &document) : installed(document)
    {
        // Both earlier values must be read before setGLWidget replaces them.
        previousWidget = vEnvironment::instance()->glWidget();
        previousLink = vEnvironment::instance()->canvasLink();
        vEnvironment::instance()->setGLWidget(nullptr, this);
    }
    ~DocumentLink() override
    {
        vEnvironment::instance()->setGLWidget(previousWidget, previousLink);
    }

    vxGraphics document() const override { return installed; }
    vxGraphics model() const override { return DocumentData::model(installed); }
    vxGraphics firstSelected() const override { return vxGraphics(); }
    bool hasSingleSelection() override { return false; }

private:
    vxGraphics installed;
    vGLWidget *previousWidget = nullptr;
    vCanvasLink *previousLink = nullptr;
};
