#include "model/ExportContext.h"

#include <QSettings>

ExportContext::ExportContext(int format, bool optimization_on, int dpi, const QRectF &page)
    : format(format), optimization_on(optimization_on), dpi(dpi), page(page)
{}

int ExportContext::formatForSuffix(const QString &suffix)
{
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

ExportContext ExportContext::forProjectExport(int format, const QSizeF &pageSizeMm, int documentDpi)
{
    const double pointsPerMillimetre = 2.83;
    ExportContext context(format, true, 300, QRectF(0, 0, 100, 100));
    context.page = QRectF(0, 0, pageSizeMm.width() * pointsPerMillimetre,
                          pageSizeMm.height() * pointsPerMillimetre);
    context.scale = documentDpi / 72.0;

    QSettings store("tessarin_config", "project_config");
    context.export_strokes_mode = store.value("export_strokes_mode", 0).toInt();
    context.lines_on_mm = store.value("lines_on_mm", 1).toInt();
    context.zigzag_on_mm = store.value("zigzag_on_mm", 1).toInt();
    context.optimization_on = store.value("optimization_on", false).toBool();
    return context;
}
