// Taking a 6000 x 4000 JPEG into the new-project wizard: reading and decoding the file, making the
// picture, filling the page form and the first paint of the preview, against a bare decode of
// the same file by QImageReader measured in the same run. Memory is the rise of the peak
// resident size over what was resident before the intake, as a share of the decoded image.
// Later repaints of the preview draw its cached scaled copy; beside them, a paint that smoothly
// scales the whole picture into the same rectangle, as a paint without the cache would.
#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "presets/ProjectWizard.h"
#include "presets/WizardImagePreviewForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int Wide = 6000;
constexpr int High = 4000;

// A photograph-like picture: soft gradients, a bright disc, fine ripples and grain, so that the
// JPEG has the size and decoding work of a real photograph.
QImage photograph()
{
    QImage image(Wide, High, QImage::Format_RGB32);
    quint32 seed = 4711u;
    for (int y = 0; y < High; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double v = double(y) / High;
        for (int x = 0; x < Wide; ++x) {
            const double u = double(x) / Wide;
            const double disc = std::exp(-((u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4)) * 12.0);
            double g = 0.2 + 0.4 * u * (1.0 - v) + 0.35 * disc + 0.06 * std::sin(u * 300.0);
            seed = seed * 1664525u + 1013904223u;
            g += ((seed >> 24) - 128) / 3000.0;
            const int grey = std::max(0, std::min(255, int(g * 255.0)));
            line[x] = qRgb(std::min(255, grey + 14), grey, std::max(0, grey - 12));
        }
    }
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    return image;
}

struct Photo
{
    QTemporaryDir folder;
    QString path;
    qint64 imageBytes = qint64(Wide) * High * 4;
    double decodeMs = 0.0; // the best of three bare decodes

    Photo() : path(folder.filePath(QStringLiteral("photo.jpg")))
    {
        photograph().save(path, "JPEG", 90);
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer timer;
            timer.start();
            QImage image = QImageReader(path).read();
            const double ms = timer.nsecsElapsed() / 1e6;
            decodeMs = i == 0 ? ms : std::min(decodeMs, ms);
        }
    }
};

Photo &photo()
{
    static Photo instance;
    return instance;
}

std::unique_ptr<ProjectWizard> shownWizard()
{
    auto wizard = std::make_unique<ProjectWizard>(true);
    wizard->resize(800, 622);
    wizard->show();
    QApplication::processEvents();
    return wizard;
}

void BM_DecodeAlone(benchmark::State &state)
{
    Photo &p = photo();
    for (auto _ : state) {
        QImage image = QImageReader(p.path).read();
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_WizardIntake(benchmark::State &state)
{
    Photo &p = photo();
    qint64 rise = 0;
    double bestMs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<ProjectWizard> wizard = shownWizard();
        BenchMemory::resetPeakResident();
        const qint64 before = BenchMemory::residentKilobytes();
        QElapsedTimer timer;
        state.ResumeTiming();
        timer.start();
        if (!wizard->loadImageFile(p.path))
            state.SkipWithError("the photograph was not taken");
        const double ms = timer.nsecsElapsed() / 1e6;
        state.PauseTiming();
        rise = std::max(rise, BenchMemory::peakResidentKilobytes() - before);
        bestMs = bestMs == 0.0 ? ms : std::min(bestMs, ms);
        wizard.reset();
        state.ResumeTiming();
    }
    state.counters["decode_ms"] = p.decodeMs;
    state.counters["intake_per_decode"] = bestMs / p.decodeMs;
    state.counters["peak_per_image"] = double(rise) * 1024.0 / double(p.imageBytes);
}

void BM_PreviewRepaint(benchmark::State &state)
{
    Photo &p = photo();
    std::unique_ptr<ProjectWizard> wizard = shownWizard();
    if (!wizard->loadImageFile(p.path))
        state.SkipWithError("the photograph was not taken");
    auto *preview = wizard->findChild<WizardImagePreviewForm *>(QStringLiteral("imagePreview"));
    for (auto _ : state)
        preview->repaint();
    state.counters["preview_w"] = preview->width();
    state.counters["preview_h"] = preview->height();
}

// The same rectangle filled by scaling the whole picture smoothly at every paint, as the cached
// copy is scaled once.
void BM_PreviewPaintWithoutCache(benchmark::State &state)
{
    Photo &p = photo();
    std::unique_ptr<ProjectWizard> wizard = shownWizard();
    if (!wizard->loadImageFile(p.path))
        state.SkipWithError("the photograph was not taken");
    auto *preview = wizard->findChild<WizardImagePreviewForm *>(QStringLiteral("imagePreview"));
    const QRect r = WizardImagePreviewForm::imageRect(preview->size(), preview->image().size());
    QImage target(preview->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(r, preview->image());
    }
}

BENCHMARK(BM_DecodeAlone)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_WizardIntake)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PreviewRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewPaintWithoutCache)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    return runBenchmarks<QApplication>(argc, argv);
}
