/*
 * Carries an export from the question for a file name through to the written file, and saves a
 * selected layer's source picture as a PNG. The exportProject() without arguments picks a start
 * folder from the settings, asks for a path, stores the choice and hands the path to the overload
 * that writes. That overload commits pending edits, reads scale and bounds, then branches on the
 * format: AI and EPS go to vExportEPS, PNG and JPG to exportImage, and other formats end in a
 * message. The stored folder counts only together with the project stored beside it, so the two
 * are set as a pair.
 */
#include "project/ExportProject.h"

#include "canvas/vGLWidget.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/ExportContext.h"
#include "model/GraphicsBaseData.h"
#include "model/LogCategories.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "panels/JpegDialog.h"
#include "project/vExportEPS.h"
#include "project/vProjectHandler.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

int exportFormatOfSuffix(const QString &suffix)
{
    return ExportContext::formatForSuffix(suffix);
}

// Each accessor here opens its own short-lived QSettings on the same organization and application
// pair, so a getter finds a value only if its pair and key match the setter's exactly. A key never
// written reads as an empty string.
QString ExportSettings::exportPath()
{
    return QSettings("project_config", "project_settings").value("export_path").toString();
}

void ExportSettings::setExportPath(const QString &folder)
{
    QSettings("project_config", "project_settings").setValue("export_path", folder);
}

QString ExportSettings::exportProject()
{
    return QSettings("project_config", "project_settings").value("export_project").toString();
}

void ExportSettings::setExportProject(const QString &projectFile)
{
    QSettings("project_config", "project_settings").setValue("export_project", projectFile);
}

QString ExportSettings::exportFilter()
{
    return QSettings("project_config", "project_settings").value("export_filter").toString();
}

void ExportSettings::setExportFilter(const QString &filter)
{
    QSettings("project_config", "project_settings").setValue("export_filter", filter);
}

// With "/out" stored for project "/work/a", exporting "/work/b" again starts in "/work", while
// "/work/a" returns to "/out". An unsaved project has no folder of its own and gets the stored
// one, which may be empty.
QString ExportSettings::exportFolder(const QString &projectFile)
{
    const QString last = exportPath();
    // The last export's folder holds only while the same project is exported again: another
    // project's artwork belongs beside that project, not where the previous one went.
    if (!projectFile.isEmpty() && (last.isEmpty() || exportProject() != projectFile))
        return QFileInfo(projectFile).absolutePath();
    return last;
}

namespace {

// Builds the message for a format no writer handles. The two known but unsupported formats are
// named; any other code falls to the default text about the suffix.
QString refusal(const QString &fileName, int format)
{
    const QString name = QFileInfo(fileName).fileName();
    switch (format) {
    case ExportContext::PDF:
        return QStringLiteral("%1 was not written: PDF files cannot be exported. Export the "
                              "artwork as .ai or .eps, or the page as .png or .jpg.")
            .arg(name);
    case ExportContext::SVG:
        return QStringLiteral("%1 was not written: SVG files cannot be exported. Export the "
                              "artwork as .ai or .eps, or the page as .png or .jpg.")
            .arg(name);
    default:
        return QStringLiteral("%1 was not written: the suffix names no export format. Use .ai, "
                              ".eps, .png or .jpg.")
            .arg(name);
    }
}

} // namespace

// Takes the text between the last pair of parentheses, so parentheses earlier in the description
// do no harm. For "JPEG (*.jpg *.jpeg)" they stand at 5 and 18, mid(6, 12) gives "*.jpg *.jpeg",
// and the first pattern without its "*." is "jpg".
QString ExportDialogs::filterSuffix(const QString &filter)
{
    const int open = filter.lastIndexOf(QLatin1Char('('));
    const int close = filter.lastIndexOf(QLatin1Char(')'));
    // Also covers a missing closing parenthesis: close is then -1, which is less than open.
    if (open < 0 || close < open)
        return QString();
    const QStringList patterns = filter.mid(open + 1, close - open - 1)
                                     .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A filter such as "All files (*)" stops here, since "*" alone does not begin with "*.".
    if (patterns.isEmpty() || !patterns.first().startsWith(QLatin1String("*.")))
        return QString();
    const QString suffix = patterns.first().mid(2);
    // "*.*" leaves "*", which is no usable suffix and would otherwise end up in a file name.
    return suffix.contains(QLatin1Char('*')) ? QString() : suffix;
}

// With the PostScript filter "art" becomes "art.eps", but "art.v2" stays as it is because "v2"
// already counts as a suffix. An empty path stays empty, so a cancelled dialog is still
// recognisable afterwards.
QString ExportDialogs::withFilterSuffix(const QString &path, const QString &filter)
{
    const QString suffix = filterSuffix(filter);
    if (path.isEmpty() || suffix.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + suffix;
}

QString ExportDialogs::askSaveFile(QWidget *parent, const QString &title,
                                   const QStringList &filters, const QString &folder,
                                   QString *filter)
{
    QFileDialog dialog(parent, title, folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // An unknown or empty name, as on the first export when nothing is stored, is passed over and
    // the dialog keeps its own starting filter.
    if (filter && filters.contains(*filter))
        dialog.selectNameFilter(*filter);
    // A name typed without a suffix takes the chosen filter's: the dialog adds it before it asks
    // about overwriting, so the question names the file that will be written.
    dialog.setDefaultSuffix(filterSuffix(dialog.selectedNameFilter()));
    // The default suffix set above fits only the starting filter, so it has to follow every change
    // of type. The lambda may hold the dialog by reference because the dialog is also the
    // connection's context and both end together.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString &filter) {
                         dialog.setDefaultSuffix(filterSuffix(filter));
                     });
    // Rejection returns before the write-back below, so the caller's filter keeps its old value.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    if (filter)
        *filter = dialog.selectedNameFilter();
    return withFilterSuffix(dialog.selectedFiles().first(), dialog.selectedNameFilter());
}

QString ExportDialogs::askExportPath(QWidget *parent, const QString &folder)
{
    // The type chosen last is offered first: a user exports the same kind of file again and
    // again, and a name typed without a suffix takes that type's.
    const QStringList filters{
        QStringLiteral("Adobe Illustrator (*.ai)"), QStringLiteral("PostScript (*.eps)"),
        QStringLiteral("Portable Network Graphics (*.png)"), QStringLiteral("JPEG (*.jpg)")};
    QString filter = ExportSettings::exportFilter();
    const QString path = askSaveFile(parent, QObject::tr("Export"), filters, folder, &filter);
    // Leaving here on a cancelled dialog keeps the stored filter from changing.
    if (path.isEmpty())
        return path;
    // "art.png" typed while another type was shown is a PNG export: that is the type kept.
    const QString suffix = QFileInfo(path).suffix();
    // The typed suffix wins over the filter shown, in any letter case: "art.PNG" under the EPS
    // filter stores the PNG filter. A suffix that matches no offered filter leaves the dialog's
    // choice in place.
    for (const QString &offered : filters) {
        if (filterSuffix(offered).compare(suffix, Qt::CaseInsensitive) == 0)
            filter = offered;
    }
    ExportSettings::setExportFilter(filter);
    return path;
}

QString ExportDialogs::askImagePath(QWidget *parent)
{
    return askSaveFile(parent, QObject::tr("Save Image"),
                       {QStringLiteral("Portable Network Graphics (*.png)")}, QString());
}

// The 0 for a rejected dialog is what exportProject takes as a cancelled export, which it ends
// without a warning.
int ExportDialogs::askResolution()
{
    JpegDialog dialog(10000, nullptr);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    return dialog.resolution();
}

void vProjectHandler::exportProject()
{
    const QString project = currentProjectFilePath();
    const QString file = ask.askExportPath(glWidget, ExportSettings::exportFolder(project));
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    // Stored before the export runs, so the next dialog opens in this folder even if the writing
    // fails.
    ExportSettings::setExportPath(info.absolutePath());
    ExportSettings::setExportProject(project);
    // The -1 stands for "no resolution given" and makes the raster branch ask for one; the AI and
    // EPS branch does not use it.
    exportProject(file, exportFormatOfSuffix(info.suffix()), -1);
}

// Returns true only when a writer reported success, and emits exported() in just that case. A
// missing document and a cancelled resolution question return false silently; a refused format or
// a failed write also warns the user.
bool vProjectHandler::exportProject(const QString &fileName, int format, int imageDpi)
{
    const vxGraphics document = glWidget ? glWidget->document() : vxGraphics();
    if (!document)
        return false;
    // A previewed transform is committed first, as for saving.
    emit vEnvironment::instance()->applyChanges();
    // The writers hold the document guard themselves while they walk; the page is read under
    // one too, since a pass may change the bounds of what it renders.
    ExportContext context =
        ExportContext::forProjectExport(format, DocumentData::size(document), 300);
    // Declared outside the block so that it outlives the guard: the read hold ends with the
    // braces, before a writer takes its own.
    QRectF page;
    {
        DocumentGuard::Hold read(DocumentGuard::Read);
        context.scale = DocumentData::pixelsPerPoint(document);
        page = document.as<GraphicsBaseData>()->boundingRect();
    }
    qCDebug(lcProject).noquote() << "Export to: " + fileName;

    const vxGraphics model = DocumentData::model(document);
    vEnvironment *env = vEnvironment::instance();
    const QString doing = QStringLiteral("Exporting %1").arg(QFileInfo(fileName).fileName());
    if (format == ExportContext::AI || format == ExportContext::EPS) {
        // A large page takes seconds to write: the cover shows how far the writer got, as it
        // does for a raster export. Only the writer's own reports count; a render pass reports
        // from its thread.
        emit env->showOvershadow(true);
        emit workProgress(doing, 0);
        // The direct connection runs the lambda in the emitting thread, which is what makes the
        // thread comparison inside work. A queued one would run it in this object's thread, and
        // reports from a render thread would pass the test too.
        const QMetaObject::Connection progress = connect(
            env, &vEnvironment::renderingProgress, this,
            [this, doing](const QString &, int percent) {
                if (QThread::currentThread() == thread())
                    emit workProgress(doing, percent);
            },
            Qt::DirectConnection);
        vExportEPS writer(model, page, context, 1.0, false);
        const bool written = writer.writeFile(fileName);
        // The hub outlives this call, so a connection left behind would go on reporting progress
        // under this file's name and add another with each export.
        disconnect(progress);
        emit workFinished();
        emit env->hideOvershadow();
        if (written) {
            emit exported(fileName);
            return true;
        }
        qWarning() << "error in export";
        ask.warn(QStringLiteral("%1 could not be written: the file cannot be created there, or "
                                "the disk refused the text.")
                     .arg(QFileInfo(fileName).fileName()));
        return false;
    }
    if (format != ExportContext::JPG && format != ExportContext::PNG) {
        // No writer stands behind these formats: say so rather than report an export without a
        // file.
        qWarning() << "error in export";
        ask.warn(refusal(fileName, format));
        return false;
    }

    // A resolution from the caller is used without a question. The question comes before the cover
    // is shown, so cancelling it can simply return with nothing to hide.
    int dpi = imageDpi;
    if (dpi < 0) {
        dpi = ask.askResolution();
        if (dpi <= 0)
            return false;
    }
    context.optimization_on = false;
    context.dpi = dpi;

    emit env->showOvershadow(true);
    // No progress connection is made for raster formats, so -1 goes out in place of a percentage.
    emit workProgress(doing, -1);
    // A document without a model counts as a failed write and reaches the same warning; the cover
    // is hidden before either result is reported.
    const bool written = model && model.as<GraphicsBaseData>()->exportImage(fileName, context);
    if (written)
        qCDebug(lcProject) << "Export done.";
    else
        qWarning() << "error in export";
    emit workFinished();
    emit env->hideOvershadow();
    if (written)
        emit exported(fileName);
    else
        ask.warn(QStringLiteral("%1 could not be written at %2 dpi: the picture is too large or "
                                "empty, or the file cannot be created there.")
                     .arg(QFileInfo(fileName).fileName())
                     .arg(dpi));
    return written;
}

// Works on the first selected object and only when that is a section. The file is asked for before
// the picture is looked up, so a layer without one is reported under the chosen name.
bool vProjectHandler::saveImage()
{
    const vxGraphics section = glWidget ? glWidget->firstSelected() : vxGraphics();
    if (!isSection(section))
        return false;
    const QString file = ask.askImagePath(glWidget);
    if (file.isEmpty())
        return false;
    vxGraphics picture;
    // The order matters: sourcePict fills picture, and the image is examined only when that
    // succeeded.
    if (!LrSectionData::sourcePict(section, picture, true) || PictData::image(picture).isNull()) {
        ask.warn(QStringLiteral("%1 was not written: the layer has no source picture.")
                     .arg(QFileInfo(file).fileName()));
        return false;
    }
    // The format is named explicitly, so the encoding does not depend on the suffix the user
    // typed.
    if (!PictData::image(picture).save(file, "PNG")) {
        ask.warn(QStringLiteral("%1 could not be written.").arg(QFileInfo(file).fileName()));
        return false;
    }
    return true;
}
