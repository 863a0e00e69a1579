#pragma once

#include "CanvasFixture.h"

#include "canvas/AbstractToolData.h"
#include "canvas/CanvasServices.h"
#include "canvas/SelectionToolData.h"
#include "canvas/vCanvasEvent.h"
#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "panels/CanvasToolServices.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QApplication>
#include <QWindow>

// Readable failures for lists of texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// A shown, active canvas with the selection tool, a page of 200 x 150 points at view scale 2
// (offset 20, 20) and input that travels through the window system as real input does: press,
// move and release carry their buttons through QPA and the application's event filter.
struct InputCanvas
{
    explicit InputCanvas(const QSize &size = QSize(480, 380)) : canvas(size)
    {
        installCanvasServices();
        document = DocumentData::create(QSizeF(200.0 / 2.83, 150.0 / 2.83), 72);
        model = DocumentData::model(document);
        canvas->setDocument(document);
        canvas->setViewTransform(QTransform(2, 0, 0, 2, 20, 20));
        canvas->setToolByType(1);
        focus();
    }

    // Makes the canvas the focus of the active window. Test programs running side by side on one
    // display take the window system's focus from each other, so a window that does not get it
    // in time is made active in Qt alone.
    static bool focusOn(QWidget *widget)
    {
        for (int i = 0; i < 3 && QApplication::activeWindow() != widget->window(); ++i) {
            widget->activateWindow();
            if (QTest::qWaitForWindowActive(widget->window(), 1000))
                break;
        }
        if (QApplication::activeWindow() != widget->window())
            QApplication::setActiveWindow(widget->window());
        widget->setFocus();
        return widget->hasFocus();
    }
    bool focus() { return focusOn(canvas.get()); }

    // A free mesh over the rectangle with one linear template, appended to the model.
    vxGraphics addMesh(const QRectF &rect, const QString &caption = QString(),
                       const vxGraphics &parent = vxGraphics())
    {
        const vxGraphics mesh = FreeMeshData::create(rect);
        mesh->caption = caption;
        mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
        DocumentGuard::Hold hold;
        (parent ? parent : model).as<GraphicsBaseData>()->appendChild(mesh);
        canvas->validateObjects();
        return mesh;
    }

    // Document points to widget pixels and back.
    QPoint at(const QPointF &scenePoint) const
    {
        return canvas->viewTransform().map(scenePoint).toPoint();
    }
    QWindow *window() const { return canvas->windowHandle(); }

    void press(const QPoint &p, Qt::KeyboardModifiers mods = {},
               Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(window(), button, mods, p);
    }
    void move(const QPoint &p, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, mods, p);
    }
    void release(const QPoint &p, Qt::KeyboardModifiers mods = {},
                 Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(window(), button, mods, p);
    }
    void click(const QPoint &p, Qt::KeyboardModifiers mods = {})
    {
        QTest::mouseClick(window(), Qt::LeftButton, mods, p);
    }
    // Press, a few moves on the way, release.
    void drag(const QPoint &from, const QPoint &to, Qt::KeyboardModifiers mods = {}, int steps = 4)
    {
        press(from, mods);
        for (int i = 1; i <= steps; ++i)
            move(from + (to - from) * i / steps, mods);
        release(to, mods);
    }

    QList<vxGraphics> selected() const
    {
        QList<vxGraphics> list;
        for (const vxGraphics &o : groupOf(canvas->selectionGroup(false))->childList())
            list.append(o);
        return list;
    }
    // Bounds in document points, with every transform above applied.
    static QRectF boundsOf(const vxGraphics &object)
    {
        auto *base = object.as<GraphicsBaseData>();
        return base->transformUpTo(vxGraphics()).mapRect(base->boundingRect());
    }

    ShownCanvas canvas;
    vxGraphics document;
    vxGraphics model;
};
