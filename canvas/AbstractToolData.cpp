/*
 * Gives canvas tools their shared cursor handling and edge scrolling. A tool remembers the
 * canvas's cursor when it is made, can show its own in its place, and puts the old one back on
 * deactivation. The canvas is held weakly, so the methods that use it do nothing once it is gone.
 * Scrolling begins only when something starts the timer through scrollTimer().
 */
#include "canvas/AbstractToolData.h"

#include "canvas/vGLWidget.h"

#include <QGuiApplication>
#include <QPixmap>

#include <mutex>

// Outside any namespace: the resource initialiser is declared where it is called.
static void initCursorResources()
{
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(cursors); });
}

AbstractToolData::AbstractToolData(vGLWidget *canvas) : canvasWidget(canvas)
{
    if (canvas)
        cursorBefore = canvas->cursor();
    connect(&scroller, &QTimer::timeout, this, &AbstractToolData::_validate_screen_view);
}

AbstractToolData::~AbstractToolData() = default;

quint32 AbstractToolData::classId() const
{
    return quint32(QObject::property("tool_type").toInt());
}

void AbstractToolData::toolDeactivated()
{
    if (vGLWidget *c = canvas())
        c->setCanvasCursor(cursorBefore);
}

void AbstractToolData::showToolCursor()
{
    if (vGLWidget *c = canvas())
        c->setCanvasCursor(cursorOfTool);
}

AbstractToolData *AbstractToolData::of(const vxGraphics &object)
{
    return dynamic_cast<AbstractToolData *>(object.data());
}

QString AbstractToolData::cursorPath(const QString &name, bool highResolution)
{
    const bool doubled = highResolution && qApp && qGuiApp->devicePixelRatio() == 2.0;
    return QStringLiteral(":/cursors/resources/cursors/%1%2.png")
        .arg(name, doubled ? QStringLiteral("@2x") : QString());
}

QCursor AbstractToolData::loadCursor(const QString &name, bool highResolution, bool centredHotSpot)
{
    // Must run before the pixmap is read, since its path lies in these resources.
    initCursorResources();
    const QPixmap pixmap(cursorPath(name, highResolution));
    if (pixmap.isNull())
        return QCursor(Qt::ArrowCursor);
    if (!centredHotSpot)
        return QCursor(pixmap, 0, 0);
    // The hot spot is given in the pixmap's logical pixels.
    const QSizeF logical = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    // A 64-pixel image with a pixel ratio of 2 is 32 logical pixels wide, so its hot spot is at
    // 16.
    return QCursor(pixmap, int(logical.width() / 2), int(logical.height() / 2));
}

void AbstractToolData::_validate_screen_view()
{
    // Each tick counts once: the timer runs on only if the pointer is still found outside below.
    scroller.stop();
    vGLWidget *c = canvas();
    if (!c)
        return;
    const QRectF visible = c->visibleSceneRect();
    const QPointF pointer = c->sceneCursorPos();
    double dx = 0.0;
    double dy = 0.0;
    if (pointer.x() > visible.right())
        dx = pointer.x() - visible.right();
    else if (pointer.x() < visible.left())
        dx = pointer.x() - visible.left();
    if (pointer.y() > visible.bottom())
        dy = pointer.y() - visible.bottom();
    else if (pointer.y() < visible.top())
        dy = pointer.y() - visible.top();
    if (dx == 0.0 && dy == 0.0)
        return;
    // Each step covers a third of the distance: a pointer 30 units past the right edge asks for a
    // rectangle 10 units further right, so scrolling is faster the further out the pointer is.
    c->zoomTranslateRect(visible.translated(dx / 3.0, dy / 3.0));
    emit vEnvironment::instance()->updateWorkspace();
    scroller.start(30);
}
