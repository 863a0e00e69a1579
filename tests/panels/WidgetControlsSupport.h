#pragma once

// What the tests of the widget property controls share: a canvas whose history records the
// controls' undo steps (as the main window connects it), a free mesh of linear templates, and
// mouse input delivered through the window as the platform would (press, moves with the button
// held, release), so the handles get their moves by Qt's implicit grab.

#include "tests/project/UndoFixture.h"
#include "tests/support/TestArtifacts.h"

#include "project/UndoCommands.h"
#include "strokes/StrokesTemplateData.h"

#include <QFrame>
#include <QObject>
#include <QTest>
#include <QUndoStack>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

// The canvas with its history, fed by the hub's storeUndoData for as long as it lives.
struct RecordingCanvas
{
    RecordingCanvas()
    {
        vGLWidget *target = canvas.get();
        QObject::connect(
            vEnvironment::instance(), &vEnvironment::storeUndoData, &context,
            [target](const QString &text, int code, const QList<TGraphicsBase> &objects) {
                storeUndoData(target, text, code, objects);
            });
    }
    QUndoStack *stack() const { return canvas->undoStack(); }

    UndoCanvas canvas;
    QObject context;
};

inline StrokesTemplateData *templ(const vxGraphics &handle)
{
    return StrokesTemplateData::fromHandle(handle);
}

// A free mesh of `count` linear templates in the canvas's document, sampling a gradient (the
// document's own page picture is uniform, which would make every width constant).
struct TemplateMesh
{
    TemplateMesh(const RecordingCanvas &recording, int count)
    {
        mesh = FreeMeshData::create(QRectF(8, 8, 48, 24));
        mesh.as<StrokesGroupData>()->setSourcePicture(gradientPicture(64, 48, 0));
        for (int i = 0; i < count; ++i) {
            const vxGraphics t = linearTemplate(3.0 + i, 30.0 * i);
            base(mesh)->appendChild(t);
            templates.append(t);
        }
        base(recording.canvas.model())->appendChild(mesh);
        recording.canvas->validateObjects();
    }

    vxGraphics mesh;
    QList<vxGraphics> templates;
};

inline QPoint inWindow(QWidget *widget, const QPoint &local)
{
    return widget->mapTo(widget->window(), local);
}

inline void pressOn(QWidget *widget, const QPoint &local)
{
    QTest::mousePress(widget->window()->windowHandle(), Qt::LeftButton, {},
                      inWindow(widget, local));
}

// A move with the button still held: the grab keeps it on the pressed widget.
inline void moveTo(QWidget *widget, const QPoint &local)
{
    QTest::mouseMove(widget->window()->windowHandle(), inWindow(widget, local));
}

inline void releaseOn(QWidget *widget, const QPoint &local)
{
    QTest::mouseRelease(widget->window()->windowHandle(), Qt::LeftButton, {},
                        inWindow(widget, local));
}

// Press in the middle of a handle, one held move of dx pixels, release where the cursor is.
// Positions are taken before the move: the handle follows its value while the cursor does not.
inline void dragBy(QWidget *handle, int dx)
{
    const QPoint start(handle->width() / 2, handle->height() / 2);
    pressOn(handle, start);
    const QPoint target = inWindow(handle, start + QPoint(dx, 0));
    QTest::mouseMove(handle->window()->windowHandle(), target);
    QTest::mouseRelease(handle->window()->windowHandle(), Qt::LeftButton, {}, target);
}

inline void showWindow(QWidget *widget, const QSize &size)
{
    widget->resize(size);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
}

inline void saveGrab(QWidget *widget, const QString &name)
{
    widget->grab().save(testArtifactPath(QStringLiteral("widget-controls"), name));
}
