#pragma once

#include <QPainter>
#include <QTransform>

class GraphicsBaseData;
class QImage;
struct PaintContext;

// Paints `object` into `image` through `transform` (object coordinates to pixels) in horizontal
// bands, each band by a painter of its own on its own thread (WorkerThreads) into a picture of
// its rows and a margin, whose own rows are then put back into `image`. One band on one thread
// paints the picture as a single painter would. The image must not be read or written elsewhere
// meanwhile, and the object's paint must only read the tree (strokes groups, meshes and pictures
// do). The band threads belong to no run: a run's own paint cancel does not reach them, so this
// is for paints that must finish (exports).
void paintInBands(GraphicsBaseData &object, QImage &image, const QTransform &transform,
                  const PaintContext &context, int threads,
                  QPainter::RenderHints hints = QPainter::RenderHints());
