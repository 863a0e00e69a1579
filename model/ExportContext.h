#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTransform>

// The record that travels through one export: the project export fills it, the raster export and
// the PostScript writers of the document objects read it. It lives on the export's stack and is
// passed by reference.
class ExportContext
{
public:
    // Output formats, from the file suffix.
    enum Format { PDF = 0, AI = 1, EPS = 2, SVG = 3, JPG = 4, PNG = 5, OtherFormat = 6 };
    // How a stroke is written; any other value writes nothing for the stroke.
    enum StrokesMode { FilledStrokes = 0, StrokedLines = 1, ZigzagLines = 2 };

    ExportContext(int format, bool optimization_on, int dpi, const QRectF &page);

    // The format code of a file suffix (without the dot), compared in upper case.
    static int formatForSuffix(const QString &suffix);
    // The context of a project export: the page from the document's page size in millimetres,
    // the scale from the document's resolution, the strokes options from the user-interface
    // settings store.
    static ExportContext forProjectExport(int format, const QSizeF &pageSizeMm, int documentDpi);

    int format;
    bool optimization_on;
    int dpi;
    QRectF page;              // points
    double scale = 1.0;       // output units per point
    double tolerance = 0.001; // for the stroke outlines, together with scale
    QTransform transform;
    int level = -1; // strokes level being written; -1 every level
    int export_strokes_mode = FilledStrokes;
    int lines_on_mm = 1;  // lines per millimetre of the stroked mode
    int zigzag_on_mm = 1; // zigzags per millimetre of the zigzag mode
};
