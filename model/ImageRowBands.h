#pragma once

#include <QImage>
#include <QSize>

#include <functional>

// Whole-picture passes split into bands of rows for the worker threads. Pictures as large as a
// page are written for the first time by these passes, and each new page of memory costs a fault:
// taken by several threads at once, the faults of a page-sized picture cost a fraction of their
// time on one.

// Runs rowTask(y) for every row of an image of `rows` × `columns` pixels: on the worker threads in
// bands of rows when the image is large, else on the calling thread. The tasks of different rows
// must share nothing they write.
void forRowBands(int rows, int columns, const std::function<void(int)> &rowTask);

// A new ARGB32 image of the size filled with the colour; null when it cannot be made.
QImage filledArgbImage(const QSize &size, QRgb colour);
