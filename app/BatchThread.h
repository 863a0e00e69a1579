#pragma once

#include "model/DocumentGuard.h"
#include "model/GraphicsData.h"
#include "model/vxGraphics.h"

#include <QSet>
#include <QSize>
#include <QSizeF>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <mutex>

// Marks every strokes group of a tree for a whole new render (level 47), so that the next pass
// samples the picture the section holds now.
class vStrokesProcessor;

class SetNeedAllRender : public vxObjectAcceptor
{
public:
    bool visit(const vxGraphics &object) override;
};

// The output formats of the batch, by export format code (ExportContext::Format); the writers
// behind PDF and SVG do not exist, so those two are never written.
namespace BatchFormats {
bool written(int format);
// The file suffix of a written format, without the dot.
QString suffix(int format);
// Formats from JPEG on are pictures and take a resolution.
inline bool takesResolution(int format) { return format >= 4; }
constexpr int defaultFormat = 2; // EPS
constexpr int defaultDpi = 300;
constexpr int maxDpi = 2400;
} // namespace BatchFormats

// The output file for one input picture: the input's base name with the format's suffix in
// `folder`, numbered ("name_2.eps", "name_3.eps", ...) when that name is one of the batch's
// inputs, an output already written by it (`taken`), or a file already there. Inputs are
// compared by their canonical paths. The chosen path is added to `taken`.
QString batchOutputPath(const QString &folder, const QString &input, const QString &suffix,
                        const QSet<QString> &inputs, QSet<QString> &taken);

// Applies the document to a list of picture files, one after the other: each picture, read and
// measured as an untrusted file, scaled to the size of the section's own picture, stands in for
// it while the section's strokes are rendered and written to a file of the chosen folder. When
// the thread ends, however it ended, the section's own picture is back and every strokes group
// is marked for a new render; the caller then asks for a render.
//
// THREAD-SAFETY: setup, setOutput and the accessors run on the GUI thread while the thread does
// not run. run() changes and reads the tree only inside a session of the document guard, so the
// GUI thread's holds and the render thread's passes never meet it there. The stop flag is atomic
// and may be raised from any thread; it also ends the session's waits and breaks a render off at
// its next stroke. The list of results is under resultMutex.
class BatchThread : public QThread
{
    Q_OBJECT

public:
    explicit BatchThread(QObject *parent = nullptr);
    // Stops a running batch and waits for it: the section's picture is back before the object
    // goes.
    ~BatchThread() override;

    // Stores the values, clears the stop flag, takes the target's source picture (with
    // inheritance) and its pixel size. resolution is -1 for the formats that take none.
    void setup(const QStringList &files, const vxGraphics &target, const QSizeF &pageSize,
               int formatIndex, int resolution);
    // The folder the files go to and the document whose page and scale they are written at.
    void setOutput(const QString &folder, const vxGraphics &document);

    // Any thread.
    void requestStop();
    bool stopRequested() const { return stop.load(std::memory_order_acquire); }

    // The files written, in order; the reason per file that failed. GUI thread after the end.
    QStringList writtenFiles() const;
    // How many times the section's own picture was put back (once a run).
    int restoreCount() const { return restores.load(std::memory_order_acquire); }

signals:
    void startRender(int index);
    void finishedRender(int index);
    void failedRender(int index, const QString &reason);

protected:
    void run() override;

private:
    // Reads, renders and writes file `index`; false when the batch is to end.
    bool workOn(int index, vStrokesProcessor &renderer, QSet<QString> &taken,
                const QSet<QString> &inputs);
    bool writeOutput(const QString &path, DocumentGuard::Session &session);
    void restoreSourcePicture();

    QStringList files;
    vxGraphics target;
    vxGraphics document;
    QSizeF pageSize;
    vxGraphics picture;
    vxGraphics ownPicture;
    vxGraphics processedPicture;
    QSize pictureSize;
    QString folder;
    std::atomic<bool> stop{false};
    int formatIndex = BatchFormats::defaultFormat;
    int resolution = -1;
    std::atomic<int> restores{0};

    mutable std::mutex resultMutex;
    QStringList written; // under resultMutex
};
