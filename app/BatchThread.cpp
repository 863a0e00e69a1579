#include "app/BatchThread.h"

#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/ExportContext.h"
#include "model/ExportImageInSession.h"
#include "model/GraphicsBaseData.h"
#include "model/LogCategories.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/PictureMeasure.h"
#include "model/ThreadHandOff.h"
#include "project/vExportEPS.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/vStrokesProcessor.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

bool SetNeedAllRender::visit(const vxGraphics &object)
{
    if (object && (object->classId() & ClassIds::StrokesGroupFamily) == ClassIds::StrokesGroupFamily) {
        if (StrokesGroupData *group = StrokesGroupData::fromHandle(object))
            group->invalidate(47);
    }
    return false;
}

bool BatchFormats::written(int format)
{
    return format == ExportContext::AI || format == ExportContext::EPS ||
           format == ExportContext::JPG || format == ExportContext::PNG;
}

QString BatchFormats::suffix(int format)
{
    switch (format) {
    case ExportContext::AI:
        return QStringLiteral("ai");
    case ExportContext::EPS:
        return QStringLiteral("eps");
    case ExportContext::JPG:
        return QStringLiteral("jpg");
    case ExportContext::PNG:
        return QStringLiteral("png");
    default:
        return QString();
    }
}

namespace {

QString canonicalOrAbsolute(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

QString batchOutputPath(const QString &folder, const QString &input, const QString &suffix,
                        const QSet<QString> &inputs, QSet<QString> &taken)
{
    // The base name alone: nothing in the input's path decides where the output goes.
    QString base = QFileInfo(input).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("picture");
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("%1.%2").arg(base, suffix)
                                    : QStringLiteral("%1_%2.%3").arg(base).arg(n).arg(suffix);
        const QString path = dir.absoluteFilePath(name);
        const QString key = canonicalOrAbsolute(path);
        if (inputs.contains(key) || taken.contains(key) || QFileInfo::exists(path))
            continue;
        taken.insert(key);
        return path;
    }
}

BatchThread::BatchThread(QObject *parent) : QThread(parent) {}

BatchThread::~BatchThread()
{
    requestStop();
    wait();
    handOffAcquire(this);
}

void BatchThread::setup(const QStringList &files, const vxGraphics &target,
                        const QSizeF &pageSize, int formatIndex, int resolution)
{
    this->files = files;
    this->target = target;
    this->pageSize = pageSize;
    this->formatIndex = formatIndex;
    this->resolution = resolution;
    stop.store(false, std::memory_order_release);
    picture = vxGraphics();
    LrSectionData::sourcePict(target, picture, true);
    pictureSize = PictData::image(picture).size();
    // Put back are the section's own slots, which may be empty when the picture is inherited.
    const LrSectionData *section = isSection(target) ? target.as<LrSectionData>() : nullptr;
    ownPicture = section ? section->ownSourcePict() : vxGraphics();
    processedPicture = section ? section->processedPict() : vxGraphics();
    {
        std::lock_guard<std::mutex> lock(resultMutex);
        written.clear();
    }
}

void BatchThread::setOutput(const QString &folder, const vxGraphics &document)
{
    this->folder = folder;
    this->document = document;
}

void BatchThread::requestStop()
{
    stop.store(true, std::memory_order_release);
    // The render thread's cancel flag too: a pass inside the tree breaks off at its next stroke,
    // and so does the batch's own, whose session was entered before.
    DocumentGuard::instance().requestBreak();
}

QStringList BatchThread::writtenFiles() const
{
    std::lock_guard<std::mutex> lock(resultMutex);
    return written;
}

void BatchThread::run()
{
    // What the run writes (the restore count, the results) and what Qt reads of this object as
    // the thread ends are the waiting thread's once wait() returns.
    handOffAfterFinished(this);
    if (picture && !pictureSize.isEmpty() && BatchFormats::written(formatIndex)) {
        QSet<QString> inputs;
        for (const QString &file : qAsConst(files))
            inputs.insert(canonicalOrAbsolute(file));
        QSet<QString> taken;
        // One renderer for the run: it breaks the render thread's pass off when it goes.
        vStrokesProcessor renderer;
        for (int i = 0; i < files.size(); ++i) {
            if (stop.load(std::memory_order_acquire) || !workOn(i, renderer, taken, inputs))
                break;
        }
    }
    restoreSourcePicture();
}

bool BatchThread::workOn(int index, vStrokesProcessor &renderer, QSet<QString> &taken,
                         const QSet<QString> &inputs)
{
    emit startRender(index);
    const QString &file = files.at(index);
    QImage image;
    QString why;
    // The file is measured from its headers before a decoder sees it.
    if (!readMeasuredPictureFile(file, image, &why)) {
        qCWarning(lcProject).noquote() << "Batch: " + file + ": " + why;
        emit failedRender(index, why);
        return true;
    }
    if (stop.load(std::memory_order_acquire))
        return false;
    // Laid over the section's own picture: same pixels, same place on the page.
    image = image.scaled(pictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(PictData::image(picture).format());
    const vxGraphics stand = PictData::create(image, PictData::hResolution(picture),
                                              PictData::vResolution(picture));
    image = QImage();

    DocumentGuard::Session session(DocumentGuard::instance(), &stop);
    if (!session.enter())
        return false;
    LrSectionData::setSourcePict(target, stand);
    // A processed picture would be sampled in its place, and it was made from the other one.
    LrSectionData::setProcessedPict(target, vxGraphics());
    SetNeedAllRender all;
    target->accept(&all);

    if (!renderer.renderInSession(target, document, session)) {
        session.leave();
        if (stop.load(std::memory_order_acquire))
            return false;
        emit failedRender(index, QStringLiteral("the render was broken off"));
        return true;
    }
    const QString path = batchOutputPath(folder, file, BatchFormats::suffix(formatIndex), inputs,
                                         taken);
    const bool ok = writeOutput(path, session);
    session.leave();
    if (stop.load(std::memory_order_acquire))
        return false;
    if (ok) {
        {
            std::lock_guard<std::mutex> lock(resultMutex);
            written.append(path);
        }
        emit finishedRender(index);
    } else {
        emit failedRender(index, QStringLiteral("%1 could not be written")
                                     .arg(QFileInfo(path).fileName()));
    }
    return true;
}

bool BatchThread::writeOutput(const QString &path, DocumentGuard::Session &session)
{
    if (!document)
        return false;
    ExportContext context = ExportContext::forProjectExport(formatIndex, pageSize, 300);
    context.scale = DocumentData::pixelsPerPoint(document);
    const QRectF page = document.as<GraphicsBaseData>()->boundingRect();
    if (formatIndex == ExportContext::AI || formatIndex == ExportContext::EPS) {
        vExportEPS writer(target, page, context, 1.0, false);
        writer.setWorkerSession(&session);
        return writer.writeFile(path);
    }
    if (resolution <= 0)
        return false;
    context.optimization_on = false;
    context.dpi = resolution;
    return exportImageInSession(*target.as<GraphicsBaseData>(), path, context);
}

void BatchThread::restoreSourcePicture()
{
    // No quit flag: this session must get in, and the GUI thread waits for the thread without
    // holding the tree.
    DocumentGuard::Session session(DocumentGuard::instance());
    if (!session.enter())
        return;
    if (picture) {
        LrSectionData::setSourcePict(target, ownPicture);
        LrSectionData::setProcessedPict(target, processedPicture);
        SetNeedAllRender all;
        target->accept(&all);
    }
    session.leave();
    restores.fetch_add(1, std::memory_order_acq_rel);
}
