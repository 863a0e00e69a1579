#pragma once

#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"

#include <QColor>
#include <QImage>
#include <QThread>

#include <atomic>

class QPainter;

// Paints a raster preview of the canvas's document (pictures, strokes and everything else that
// paints itself) on a thread of its own, at the document's resolution, and hands it to the
// preview panel through updatePreview: every 100 ms or more while it paints, and once at the end.
//
// THREAD-SAFETY: run() walks the document on the preview thread, one top-level child at a time
// inside a document-guard session, so the GUI thread never edits what it paints and the render
// thread never renders meanwhile; between children either may go first. While a rendering is
// announced children are skipped. The image belongs to the preview thread; each emission carries
// a copy. The page colour is set on the GUI thread and read by the run (atomic). Everything else a
// run uses lives on its stack, since every start runs on a new thread. The owner (the panel) may
// destroy the processor while it runs: the destructor asks the run to stop, raises the run's own
// per-stroke paint cancel so that the child being painted breaks off, and waits for it.
class PreviewProcessor : public QThread
{
    Q_OBJECT

public:
    explicit PreviewProcessor(QObject *parent = nullptr,
                              DocumentGuard &guard = DocumentGuard::instance());
    ~PreviewProcessor() override;

    // The page background the preview is painted on; white until set.
    void setPageColor(const QColor &color);
    // The largest preview in pixels; a page beyond it is previewed at a lower resolution. The
    // limit of pictures until set.
    void setPixelLimit(qint64 pixels);
    // Asks a run to stop at its next child, breaks off the painting of the current one at its
    // next stroke, and waits for the thread to end.
    void stop();

    // Clamped to the limits of pictures, so that a page of any size gives a bounded image.
    static QSize previewSize(const QSizeF &pagePoints, double pixelsPerPoint,
                             double *usedPixelsPerPoint = nullptr, qint64 pixelLimit = 0);

signals:
    void updatePreview(QImage image);

protected:
    void run() override;

private:
    struct Run;
    void paintSection(Run &run, const vxGraphics &section, const PaintContext &context);
    // False once the run is asked to stop.
    bool paintChildren(Run &run, const vxGraphics &node, const PaintContext &context);
    bool stopping() const;
    void sendIfDue(Run &run);

    DocumentGuard &guard;
    std::atomic<bool> quit{false};
    // The paint cancel of this processor's runs: stop raises it, the painters of the run read it.
    std::atomic<bool> paintStop{false};
    std::atomic<QRgb> pageColour{0xffffffffu};
    std::atomic<qint64> pixelLimit{0}; // 0: the limit of pictures
};
