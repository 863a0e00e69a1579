#include "model/BandPainting.h"

#include "model/BandShare.h"
#include "model/GraphicsBaseData.h"
#include "model/WorkerThreads.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A band thinner than this is not worth a thread: every band passes over all the strokes.
constexpr int MinBandRows = 64;
// Rows painted beyond each band on both sides and then dropped.
constexpr int BandMargin = 16;

} // namespace

void paintInBands(GraphicsBaseData &object, QImage &image, const QTransform &transform,
                  const PaintContext &context, int threads, QPainter::RenderHints hints)
{
    if (image.isNull())
        return;
    const int rows = image.height();
    const int bands = std::max(1, std::min(threads, rows / MinBandRows));
    const auto paintWhole = [&] {
        QPainter painter(&image);
        painter.setRenderHints(hints);
        painter.setTransform(transform);
        object.paint(painter, context);
    };
    if (bands == 1) {
        paintWhole();
        return;
    }
    {
        // Plain curves and shapes fill the cache of their painter path on first use. A paint
        // over one pixel fills those caches here, so the bands only read them; strokes outside
        // the pixel are passed over by their bounds.
        QImage pixel(1, 1, image.format());
        QPainter painter(&pixel);
        painter.setTransform(transform);
        object.paint(painter, context);
    }
    // Taken once here: bits() detaches, which must not happen on the band threads.
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const int width = image.width();
    const QImage::Format format = image.format();
    // The rows of each band, with their margins, are taken from the picture before any band
    // puts its own rows back: a margin is a neighbour's rows.
    const auto rowsOf = [rows, bands](int band, int &top, int &bottom, int &from, int &to) {
        top = int(qint64(rows) * band / bands);
        bottom = int(qint64(rows) * (band + 1) / bands);
        // Each band is painted with a margin of rows beyond it on both sides and only its own
        // rows are kept: a painter clips lines and pens at the edge of its picture, and the
        // steps of a clipped one-pixel line may differ near that edge from those of the line
        // painted whole.
        from = std::max(0, top - BandMargin);
        to = std::min(rows, bottom + BandMargin);
    };
    std::vector<QImage> pieces(static_cast<size_t>(bands));
    std::vector<std::pair<int, int>> bandRows;
    for (int band = 0; band < bands; ++band) {
        int top, bottom, from, to;
        rowsOf(band, top, bottom, from, to);
        QImage &piece = pieces[size_t(band)];
        piece = QImage(width, to - from, format);
        if (piece.isNull()) {
            // Not enough memory for the pieces: one painter paints the whole picture.
            pieces.clear();
            paintWhole();
            return;
        }
        bandRows.emplace_back(from, to);
    }
    // The copies into the pieces are a page of memory traffic: split too, and all done before
    // any band writes its rows back.
    WorkerThreads::run(bands, bands, [&](int band) {
        const auto [from, to] = bandRows[size_t(band)];
        QImage &piece = pieces[size_t(band)];
        for (int y = from; y < to; ++y)
            std::memcpy(piece.scanLine(y - from), bits + stride * y, size_t(stride));
    });
    BandShare share(bandRows);
    WorkerThreads::run(bands, bands, [&](int band) {
        int top, bottom, from, to;
        rowsOf(band, top, bottom, from, to);
        QImage &piece = pieces[size_t(band)];
        PaintContext own(context);
        own.bandShare = &share;
        own.bandTop = from;
        {
            QPainter painter(&piece);
            painter.setRenderHints(hints);
            painter.setTransform(transform * QTransform::fromTranslate(0, -from));
            object.paint(painter, own);
        }
        for (int y = top; y < bottom; ++y)
            std::memcpy(bits + stride * y, piece.constScanLine(y - from), size_t(stride));
    });
}
