#pragma once

#include "BenchPage.h"
#include "canvas/vGLWidget.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/vStrokesProcessor.h"

#include <GL/gl.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>

#include <memory>

// What the canvas benchmarks share: an A4 page at 300 dpi under the benchmark picture, a shown
// canvas of a given size and the render thread. A program fills the model, then calls
// `showCanvas` and `render`; the canvas is unregistered and the thread stopped when it goes.
struct CanvasScene
{
    static constexpr double Dpi = 300.0;

    CanvasScene()
    {
        document = DocumentData::create(QSizeF(210, 297), Dpi);
        page = document.as<GraphicsBaseData>()->boundingRect();
        model = DocumentData::model(document);
        LrSectionData::setSourcePict(
            model, PictData::create(BenchPage::photoLikeImage(), BenchPage::PixelsWide / page.width(),
                                    BenchPage::PixelsHigh / page.height()));
    }
    ~CanvasScene()
    {
        processor.stop();
        vEnvironment::instance()->setGLWidget(nullptr, nullptr);
    }
    CanvasScene(const CanvasScene &) = delete;
    CanvasScene &operator=(const CanvasScene &) = delete;

    // One frame drawn into the canvas's framebuffer, with glFinish.
    double frameMs()
    {
        QElapsedTimer timer;
        timer.start();
        canvas->makeCurrent();
        // A page drawn in parts counts whole: every part until the last.
        do
            canvas->renderNow();
        while (canvas->isFrameInParts());
        canvas->makeCurrent();
        glFinish();
        canvas->doneCurrent();
        return timer.nsecsElapsed() / 1e6;
    }

    // Shows the canvas on the document and starts the render thread; `exposed` tells whether the
    // display gave the window a surface within 10 s.
    void showCanvas(int width, int height)
    {
        canvas = std::make_unique<vGLWidget>(nullptr, 0);
        canvas->resize(width, height);
        canvas->show();
        QElapsedTimer waited;
        waited.start();
        while (!isExposed() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        exposed = isExposed();
        vEnvironment::instance()->setGLWidget(canvas.get(), canvas.get());
        canvas->setDocument(document);
        QObject::connect(vEnvironment::instance(), &vEnvironment::renderingFinished, canvas.get(),
                         [this] { ++passesEnded; });
        processor.start();
    }

    // One pass, from the request to the events that follow it.
    void render()
    {
        const int before = passesEnded;
        processor.onStartRendering(false);
        while (passesEnded == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QCoreApplication::processEvents();
    }

    vxGraphics document;
    vxGraphics model;
    QRectF page;
    std::unique_ptr<vGLWidget> canvas;
    vStrokesProcessor processor;
    int passesEnded = 0;
    bool exposed = false;

private:
    bool isExposed() const { return canvas->windowHandle() && canvas->windowHandle()->isExposed(); }
};
