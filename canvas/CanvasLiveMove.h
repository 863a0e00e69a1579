#pragma once

#include "model/vxGraphics.h"

#include <QList>

class vGLWidget;

// A live move on the canvas: the objects an edit in progress moves (a drag of the selection or
// of the transform frame). Until it ends, a frame copies what stays put from a drawing made once
// and lays the moving objects over it: as a picture of them carried along by their move while
// they all move alike, else drawn anew. Its end has the next frame draw everything anew, each
// object in its place among the others. A drag's end on the canvas ends it too.
//
// THREAD-SAFETY: GUI thread only, as the canvas's drawing.
namespace CanvasLiveMove {

void begin(vGLWidget *canvas, const QList<TGraphicsBase> &objects);
void end(vGLWidget *canvas);
bool isActive(const vGLWidget *canvas);
// How many times the moving objects' picture was drawn on the canvas.
int pictureBuilds(const vGLWidget *canvas);
// The canvas goes: what it kept for its live moves goes with it.
void forget(const vGLWidget *canvas);

} // namespace CanvasLiveMove
