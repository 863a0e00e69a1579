#pragma once

#include "model/DocumentGuard.h"
#include "model/ExportContext.h"
#include "model/vxGraphics.h"

#include <QList>
#include <QObject>
#include <QRectF>

class QTextStream;

// What one writing run of vExportEPS keeps while it walks the tree.
struct EpsWriteState
{
    double x = 0.0; // page origin, not scaled
    double y = 0.0;
    double W = 0.0; // output width and height: the page's size times the scale
    double H = 0.0;
    QTextStream *stream = nullptr;
    int mode = 0;
    double total = 1.0; // progress steps the walk makes
    double done = 0.0;
    double scale = 1.0;
    bool includeHidden = false;
    // A dry walk only counts the progress steps; it writes nothing and lets no events through.
    bool counting = false;
};

// Writes a tree of document objects as PostScript text: Illustrator text (format 1, files *.ai
// and the Illustrator clipboard) or encapsulated PostScript (format 2, *.eps). Every strokes
// group writes its own paths through writeEps; the writer adds the header, the Illustrator
// layers, the trailer and the transform from document points (y down) to PostScript (y up).
//
// THREAD-SAFETY: GUI thread only; write holds the document guard for reading while it walks,
// so the render thread pauses between templates meanwhile. It lets pending events (but no user
// input) through while it walks, so the window stays painted during a long export.
class vExportEPS : public QObject
{
    Q_OBJECT

public:
    vExportEPS(const QList<vxGraphics> &objects, const QRectF &page, const ExportContext &context,
               double scale, bool includeHidden);
    vExportEPS(const vxGraphics &object, const QRectF &page, const ExportContext &context,
               double scale, bool includeHidden);
    ~vExportEPS() override;

    // Writes the whole text and flushes the stream; false when the header or trailer could not
    // be written or the stream reports an error.
    bool write(QTextStream &stream);
    // Writes into a file that replaces the old one only when the text is complete; false (old
    // file kept) when it cannot be written.
    bool writeFile(const QString &path);

    // For a writer that runs on a worker thread inside a session of the document guard (the
    // batch): the tree is already its own, so write takes no hold and lets no events through,
    // and it gives up (false, no file) once the session is cancelled.
    void setWorkerSession(const DocumentGuard::Session *session) { workerSession = session; }

    // The transform from document points to the output box: the page's corner (x, y) stays where
    // it is and y turns upwards, (x + s(px - x), y + H - s(py - y)).
    static QTransform pageTransform(const QRectF &page, double scale);

private:
    bool writeTree(const vxGraphics &root, ExportContext &context);
    bool writeHeader();
    bool writeFooter();
    bool writeResource(const QString &path);
    bool writeObject(const vxGraphics &object, ExportContext &context);
    bool writeChildren(const vxGraphics &group, ExportContext &context);
    void writeStrokesGroup(const vxGraphics &group, ExportContext &context);
    void openLayer();
    void closeLayer();

    vxGraphics object;
    QList<vxGraphics> objects;
    QRectF page;
    ExportContext context;
    int mode = 0;
    double scale = 1.0;
    bool includeHidden = false;
    EpsWriteState state;
    const DocumentGuard::Session *workerSession = nullptr;
};
