// Apply To Files: the batch over ten 1240 x 1754 pictures (A4 at 150 dpi), an A4 free mesh with
// two 0.5 mm linear templates, written as EPS. Each figure stands beside a reference timed in the
// same run (counter "ratio"); the targets are counters too:
// - a file of the batch thread (read, measured, scaled, rendered, written), against the render
//   plus EPS export of the same page done directly on the calling thread over the same picture
//   decoded with QImage (target ratio 1.15);
// - the resident memory after the ten files, against the start plus one picture plus 64 MB;
// - the preset mini-browser's _update_model over 200 preset-linked strokes groups, against a row
//   of 200 plain checkable buttons with the same icons (target 30 ms). It needs a display for the
//   canvas: run under xvfb-run.
#include "BenchMain.h"
#include "BenchMemory.h"

#include "app/BatchThread.h"
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/DocumentGuard.h"
#include "model/ExportContext.h"
#include "model/GraphicsBaseData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "panels/MiniBrowserTemplates.h"
#include "presets/PresetTemplateData.h"
#include "project/vExportEPS.h"
#include "strokes/vStrokesProcessor.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr QSize A4At150(1240, 1754);
constexpr int Files = 10;

double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A picture of the page: a gradient whose direction and darkness change with the index.
QImage pagePicture(int index)
{
    QImage image(A4At150, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int u = (index % 2 ? x * 255 / image.width() : y * 255 / image.height());
            const int g = std::min(255, std::max(0, u / 2 + 20 * index % 120));
            line[x] = qRgb(g, g, g);
        }
    }
    return image;
}

// A4 at 150 dpi, a free mesh over the page with two linear templates at 0.5 mm, and ten input
// pictures written once as PNG files.
struct BatchPage
{
    BatchPage()
    {
        document = DocumentData::create(QSizeF(210.0, 297.0), 150.0);
        model = DocumentData::model(document);
        picture = PictData::create(pagePicture(0), 150.0 / 72.0, 150.0 / 72.0);
        LrSectionData::setSourcePict(model, picture);
        const QRectF page = document.as<GraphicsBaseData>()->boundingRect();
        const vxGraphics mesh = FreeMeshData::create(page);
        for (const double angle : {0.0, 90.0}) {
            const vxGraphics t = LinearStrokesTemplateData::create();
            LinearStrokesTemplateData::of(t)->interval =
                0.5 * LinearStrokesTemplateData::PointsPerMm;
            LinearStrokesTemplateData::of(t)->angle = angle;
            LinearStrokesTemplateData::of(t)->multiplier = 0.2;
            mesh.as<GraphicsBaseData>()->appendChild(t);
        }
        model.as<GraphicsBaseData>()->appendChild(mesh);
        QDir(inputs.path()).mkpath(QStringLiteral("in"));
        for (int i = 0; i < Files; ++i) {
            const QString path = inputs.filePath(QStringLiteral("in/page%1.png").arg(i));
            pagePicture(i + 1).save(path);
            files << path;
        }
    }
    ~BatchPage() { document->dispose(); }

    QString freshOutputFolder(const QString &name) const
    {
        QDir dir(inputs.filePath(name));
        dir.removeRecursively();
        dir.mkpath(QStringLiteral("."));
        return dir.absolutePath();
    }

    QTemporaryDir inputs;
    QStringList files;
    vxGraphics document;
    vxGraphics model;
    vxGraphics picture;
};

// The same work as one file of the batch, done on this thread without the batch's reader.
bool renderAndExportDirectly(const BatchPage &page, const QString &input, const QString &output,
                             vStrokesProcessor &renderer)
{
    const QImage decoded(input);
    const QImage image = decoded.scaled(A4At150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(PictData::image(page.picture).format());
    const vxGraphics stand = PictData::create(image, 150.0 / 72.0, 150.0 / 72.0);
    DocumentGuard::Session session(DocumentGuard::instance());
    if (!session.enter())
        return false;
    LrSectionData::setSourcePict(page.model, stand);
    LrSectionData::setProcessedPict(page.model, vxGraphics());
    SetNeedAllRender all;
    page.model->accept(&all);
    bool ok = renderer.renderInSession(page.model, page.document, session);
    if (ok) {
        ExportContext context = ExportContext::forProjectExport(ExportContext::EPS,
                                                                DocumentData::size(page.document),
                                                                300);
        context.scale = DocumentData::pixelsPerPoint(page.document);
        vExportEPS writer(page.model, page.document.as<GraphicsBaseData>()->boundingRect(),
                          context, 1.0, false);
        writer.setWorkerSession(&session);
        ok = writer.writeFile(output);
    }
    LrSectionData::setSourcePict(page.model, page.picture);
    session.leave();
    return ok;
}

void BM_BatchFilesAgainstDirectExport(benchmark::State &state)
{
    BatchPage page;
    std::vector<double> perFile, perDirect;
    qint64 startKb = 0, afterKb = 0;
    int written = 0;
    for (auto _ : state) {
        // The reference first, so the batch meets no cold cache the reference did not.
        {
            vStrokesProcessor renderer;
            const QString out = page.freshOutputFolder(QStringLiteral("direct"));
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < Files; ++i) {
                if (!renderAndExportDirectly(page, page.files[i],
                                             out + QStringLiteral("/page%1.eps").arg(i), renderer)) {
                    state.SkipWithError("the direct export failed");
                    return;
                }
            }
            perDirect.push_back(clock.nsecsElapsed() / 1e6 / Files);
        }

        const QString out = page.freshOutputFolder(QStringLiteral("batch"));
        startKb = BenchMemory::residentKilobytes();
        BatchThread thread;
        thread.setup(page.files, page.model, DocumentData::size(page.document), ExportContext::EPS,
                     -1);
        thread.setOutput(out, page.document);
        QElapsedTimer clock;
        clock.start();
        thread.start();
        thread.wait();
        perFile.push_back(clock.nsecsElapsed() / 1e6 / Files);
        afterKb = BenchMemory::residentKilobytes();
        written = thread.writtenFiles().size();
        if (written != Files) {
            state.SkipWithError("the batch did not write every file");
            return;
        }
    }
    const double s = medianOf(perFile), r = medianOf(perDirect);
    state.counters["files_written"] = written;
    state.counters["ms_per_file"] = s;
    state.counters["reference_ms_per_file"] = r;
    state.counters["ratio"] = r > 0 ? s / r : 0;
    state.counters["target_ratio"] = 1.15;
    const double pictureMb = A4At150.width() * A4At150.height() * 4.0 / (1024 * 1024);
    state.counters["rss_growth_mb"] = (afterKb - startKb) / 1024.0;
    state.counters["rss_allowed_mb"] = pictureMb + 64;
    state.counters["rss_ratio"] = (afterKb - startKb) / 1024.0 / (pictureMb + 64);
}
BENCHMARK(BM_BatchFilesAgainstDirectExport)->Iterations(3)->Unit(benchmark::kMillisecond);

// 200 strokes groups, each linked to a preset with a 48 x 48 preview.
void BM_MiniBrowserUpdateModel(benchmark::State &state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("the canvas needs a display: run under xvfb-run");
        return;
    }
    const vxGraphics document = DocumentData::create(QSizeF(200, 200), 72);
    const vxGraphics model = DocumentData::model(document);
    QVector<vxGraphics> presets;
    QImage icon(48, 48, QImage::Format_ARGB32);
    for (int i = 0; i < 200; ++i) {
        const vxGraphics mesh = FreeMeshData::create(QRectF(10, 10, 40, 30));
        mesh.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
        model.as<GraphicsBaseData>()->appendChild(mesh);
        const vxGraphics preset = PresetTemplateData::createFromTemplates(mesh);
        icon.fill(qRgb(i, 255 - i, 128));
        PresetTemplateData::setPreviewImage(preset, icon);
        mesh->setLink(ButtonHandlerData::PresetLink, preset);
        presets << preset;
    }
    auto canvas = std::make_unique<vGLWidget>(nullptr, 0);
    canvas->setDocument(document);
    {
        MiniBrowserTemplates browser(canvas.get());
        browser.resize(520, 110);
        browser.show();
        QCoreApplication::processEvents();
        std::vector<double> subject, reference;
        QElapsedTimer clock;
        for (auto _ : state) {
            clock.start();
            browser._update_model();
            QCoreApplication::processEvents();
            subject.push_back(clock.nsecsElapsed() / 1e6);

            clock.start();
            {
                QScrollArea plain;
                auto *row = new QWidget;
                auto *line = new QHBoxLayout(row);
                for (const vxGraphics &preset : qAsConst(presets)) {
                    auto *button = new QPushButton(row);
                    button->setCheckable(true);
                    const QImage image = PictData::image(PresetTemplateData::previewIconOf(preset));
                    button->setIcon(QIcon(QPixmap::fromImage(image)));
                    line->addWidget(button);
                }
                plain.setWidget(row);
                QCoreApplication::processEvents();
            }
            reference.push_back(clock.nsecsElapsed() / 1e6);
        }
        const double s = medianOf(subject), r = medianOf(reference);
        state.counters["median_ms"] = s;
        state.counters["reference_ms"] = r;
        state.counters["ratio"] = r > 0 ? s / r : 0;
        state.counters["target_ms"] = 30;
    }
    canvas->setDocument(vxGraphics());
    document->dispose();
}
BENCHMARK(BM_MiniBrowserUpdateModel)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv, BenchDisplay::WhenAvailable);
}
