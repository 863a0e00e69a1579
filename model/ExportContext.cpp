/*
 * Builds the settings record of one export and translates file suffixes into its format codes. The
 * constructor takes the basic values as given. The factory for project exports starts from fixed
 * ones, then works out the page and scale from the document and reads the stroke options from the
 * settings store. What is read there is brought into range before it enters the record.
 */
#include "model/ExportContext.h"

#include <QSettings>

ExportContext::ExportContext(int format, bool optimization_on, int dpi, const QRectF &page)
    : format(format), optimization_on(optimization_on), dpi(dpi), page(page)
{}

int ExportContext::formatForSuffix(const QString &suffix)
{
    // A suffix passed with its dot, or a spelling such as "jpeg", matches nothing below and ends
    // as OtherFormat.
    const QString upper = suffix.toUpper();
    if (upper == QLatin1String("PDF"))
        return PDF;
    if (upper == QLatin1String("AI"))
        return AI;
    if (upper == QLatin1String("EPS"))
        return EPS;
    if (upper == QLatin1String("SVG"))
        return SVG;
    if (upper == QLatin1String("JPG"))
        return JPG;
    if (upper == QLatin1String("PNG"))
        return PNG;
    return OtherFormat;
}

namespace {

int densityOf(const QVariant &stored)
{
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // Range checks come before the cast, so int() sees a number from 1 up to just under 100: 250
    // gives 100, while -3 and "abc" give 1.
    if (!ok || !(value >= 1.0)) // NaN included
        return 1;
    return value >= 100.0 ? 100 : int(value);
}

} // namespace

ExportContext ExportContext::forProjectExport(int format, const QSizeF &pageSizeMm, int documentDpi)
{
    // A page of 210 x 297 mm becomes 594.3 x 840.51 points.
    const double pointsPerMillimetre = 2.83;
    ExportContext context(format, true, 300, QRectF(0, 0, 100, 100));
    context.page = QRectF(0, 0, pageSizeMm.width() * pointsPerMillimetre,
                          pageSizeMm.height() * pointsPerMillimetre);
    context.scale = documentDpi / 72.0;

    QSettings store("tessarin_config", "project_config");
    // A damaged or hand-edited store may hold anything: a mode out of range writes filled
    // outlines, densities are read as numbers ("7.5" is 7, where toInt gives 0) and kept to 1..100.
    const int mode = store.value("export_strokes_mode", 0).toInt();
    context.export_strokes_mode = mode >= 0 && mode <= 2 ? mode : 0;
    context.lines_on_mm = densityOf(store.value("lines_on_mm", 1));
    context.zigzag_on_mm = densityOf(store.value("zigzag_on_mm", 1));
    context.optimization_on = store.value("optimization_on", false).toBool();
    return context;
}
