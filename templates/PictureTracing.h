#pragma once

#include "model/vxGraphics.h"
#include "strokes/MappedNodeBudget.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <QVector>

#include <functional>
#include <limits>
#include <vector>

struct StrokesRenderContext;

// What the traced-area and outlines kinds share: the part of the source picture under the form,
// and the tracing of every region of a two-valued working image, holes included.
namespace PictureTracing {

// The working image never grows beyond this many pixels: a larger area of the picture is read
// at a coarser step (a 600 dpi A4 page still fits).
constexpr qint64 MaxWorkingPixels = qint64(64) << 20;
// A render keeps at most this many traced nodes in all, the nodes a template may hold on its form:
// tracing stops there, so a picture of pure noise costs a bounded amount of memory and time.
constexpr qint64 MaxTracedNodes = MappedNodeBudget::MaxPerTemplate;

// The picture's pixels under the form, as 32-bit pixels, and where they lie in the form's unit
// square. `toUnit` maps working-image pixel positions onto the unit square laid over the form's
// rectangle as the picture sees it, so a moved or scaled picture keeps the traced areas under
// the same pixels, and a form reaching past the picture's edge keeps its own proportions.
struct FormCrop
{
    QImage image;
    QTransform toUnit;
    // Document coordinates to working-image pixels, and working-image pixels to the pixels of
    // the source picture.
    QTransform documentToPixels;
    QTransform workingToSource;
    // The source picture, when `image` reads its pixels in place.
    QImage source;
    bool valid() const { return !image.isNull() && image.width() > 0 && image.height() > 0; }
};

// The form's rectangle in document coordinates: the extent of the outer edges of the context's
// form, else `fallback`.
QRectF formRect(const StrokesRenderContext &context, const QRectF &fallback);
// Crops the context's source picture to `documentRect`; an empty crop when they do not meet.
FormCrop cropUnderForm(const vxGraphics &sourcePicture, const QRectF &documentRect);
// The same part for a caller that only reads it: where the picture has 32-bit pixels (ARGB32 or
// RGB32) and is read pixel for pixel, the image is a read-only view of them in the picture's own
// format (a write would copy it first); otherwise it is cropUnderForm's copy.
FormCrop viewUnderForm(const vxGraphics &sourcePicture, const QRectF &documentRect);

// The grey of a pixel both tracing kinds threshold: (11 R + 16 G + 5 B) / 32, truncated.
inline int greyOf(quint32 pixel)
{
    return int(
        (11u * ((pixel >> 16) & 0xFFu) + 16u * ((pixel >> 8) & 0xFFu) + 5u * (pixel & 0xFFu)) /
        32u);
}

// Pixel values of a two-valued working image: regions are black, background has blue 255.
constexpr quint32 RegionPixel = 0xFF000000u;
constexpr quint32 OutsidePixel = 0xFF0000FFu;
constexpr quint32 BorderPixel = 0xFFFFFFFFu;

// The working memory of the outside's search, kept by a caller that traces many images of one
// size (the levels of the outlines) so that each trace does not grow it again from nothing.
struct TracingScratch
{
    struct Run
    {
        int left;
        int right;
    };
    std::vector<Run> runs;
    std::vector<int> parent;
    std::vector<size_t> rowStart;
};

// Whitens the first and last rows and the first and last pixel of every other row, so that no
// region touches the image's edge and every contour closes.
void whitenBorder(QImage &image);

// The points of one traced contour, the corners of the pixel edges it runs along (a unit step
// apart, the first point repeated at the end), and whether it bounds a hole (then it runs the
// other way round than an outer contour, so that a compound path of both leaves it empty).
// Working-image pixel (x, y) covers the square from (x, y) to (x + 1, y + 1).
struct TracedContour
{
    const QVector<QPointF> &points;
    bool hole;
};

// Traces every region of a working image, whose one-pixel border is made background first:
// first the outer contour of every region, then the contour of every hole, the background
// enclosed by a region (regions are 4-connected, so the background is 8-connected). The image
// is either 32-bit, of RegionPixel and background (blue 255) pixels, or 8-bit grey of 0 and 255,
// a quarter of the memory traffic for a caller that traces many levels. The image is rewritten
// on the way. `receive` gets each contour as it is traced and answers false to stop the tracing
// (a cancel, a limit reached). False when the tracing was stopped.
bool traceRegions(QImage &image, const std::function<bool(const TracedContour &)> &receive,
                  TracingScratch *scratch = nullptr);

// Traces the regions of an 8-bit grey image at each of `levels` (falling, within 0 ... 255) as
// traceRegions traces the image binarised at the level (region below it, background from it on):
// the same contours in the same order, level by level. The picture is read once; each level then
// costs what its contours cost and what changed since the level before, instead of a pass over
// the whole picture. `receive(index, contour)` answers false to end the level at `index`;
// `levelDone(index, finished)` follows each level, `finished` false when its tracing was ended,
// and answers false to stop (a cancel). The walks along the pixels' edges, specks and holes seen
// from inside included, are held to `stepBudget` steps in all, shared by the levels as the
// outlines share their nodes: a level ends early when it passes what is left over the levels still
// to come. `steps`, when given, gets the steps walked. False when stopped, or when the levels do
// not fall. `stepShareOf(index, stepsLeft)`, when given, tells the steps the level at `index` may
// walk of the `stepsLeft` (a caller that leaves levels out gives the traced ones more); none leaves
// the level untraced: no contour of it is walked, and its `levelDone` follows as a finished one's.
bool traceLevelRegions(const QImage &grey, const QVector<int> &levels,
                       const std::function<bool(int, const TracedContour &)> &receive,
                       const std::function<bool(int, bool)> &levelDone,
                       qint64 stepBudget = std::numeric_limits<qint64>::max(),
                       qint64 *steps = nullptr,
                       const std::function<qint64(int, qint64)> &stepShareOf = {});

} // namespace PictureTracing
