// A strokes gallery of 200 items (free meshes with four linear templates each, as "Add to
// Gallery" stores them): its file opened and saved, its list filled, previews made, and the
// memory an open of a 50 MB gallery takes. Each figure stands beside a reference timed in the
// same run (counter "ratio"): parsing the file's XML alone, a plain list widget given the same
// icons, encoding the previews alone, and the list filled when the previews are there already.
#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "meshes/FreeMeshData.h"
#include "model/EncodedImageCache.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "presets/PresetKinds.h"
#include "presets/StrokesGalleryData.h"
#include "presets/vGalleryWidget.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QBuffer>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

namespace {

constexpr int ItemCount = 200;

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

StrokesGalleryData *G(const vxGraphics &g)
{
    return StrokesGalleryData::of(g);
}

// An item as "Add to Gallery" stores it: a rendered free mesh with four linear templates at
// 0.5 mm, a 1 × 1 source picture.
vxGraphics meshItem(int index)
{
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 120, 80));
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    for (const double angle : {0.0, 45.0, 90.0, 135.0}) {
        const vxGraphics t = LinearStrokesTemplateData::create();
        LinearStrokesTemplateData::of(t)->interval = 0.5 * LinearStrokesTemplateData::PointsPerMm;
        LinearStrokesTemplateData::of(t)->angle = angle;
        m->appendChild(t);
    }
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(qRgb(60 + index % 120, 90, 120));
    m->setSourcePicture(PictData::create(pixel, 1.0, 1.0));
    mesh->caption = QStringLiteral("item %1").arg(index);
    StrokesRenderContext context;
    context.requestFlags = 47;
    context.pixelsPerPoint = 300.0 / 72.0;
    m->render(context);
    return mesh;
}

// The 200 items' previews, made as the gallery's list makes missing ones.
void makePreviews(const vxGraphics &gallery)
{
    PaintContext context;
    context.makeMissingIcon = true;
    for (const vxGraphics &item : G(gallery)->items()) {
        vxGraphics preview;
        item.as<GraphicsBaseData>()->previewIcon(preview, context);
    }
}

struct Gallery
{
    Gallery()
    {
        registerPresetKinds();
        top = vxGraphics(new StrokesGalleryData(QStringLiteral("Bench")));
        for (int i = 0; i < ItemCount; ++i)
            G(top)->addItem(meshItem(i));
        path = dir.filePath(QStringLiteral("Bench.glrx"));
    }
    ~Gallery() { top->dispose(); }

    bool save()
    {
        XmlIoContext context;
        StrokesGalleryData::setSaveOptions(context);
        return G(top)->writeFile(path, &context);
    }

    QTemporaryDir dir;
    vxGraphics top;
    QString path;
};

Gallery *shared = nullptr;

Gallery &gallery()
{
    if (!shared) {
        shared = new Gallery;
        makePreviews(shared->top);
        shared->save();
    }
    return *shared;
}

QList<QImage> previewImages(const vxGraphics &top)
{
    QList<QImage> out;
    for (const vxGraphics &item : G(top)->items()) {
        const vxGraphics icon = item.as<GraphicsBaseData>()->cachedPreviewIcon();
        out << PictData::image(icon);
    }
    return out;
}

// The text of one picture as the file holds it: PNG, qCompress, Base64.
QByteArray encodedText(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", -1);
    return qCompress(png, -1).toBase64();
}

// The saved gallery (previews stored) read back, beside parsing its XML alone.
void BM_GalleryOpen(benchmark::State &state)
{
    Gallery &g = gallery();
    QFile file(g.path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    double openMs = 0, parseMs = 0;
    for (auto _ : state) {
        vxGraphics read(new StrokesGalleryData(QString()));
        QString error;
        bool ok = false;
        const double e = millisecondsOf([&] { ok = StrokesGalleryData::readFile(read, g.path, &error); });
        if (!ok || G(read)->items().size() != ItemCount) {
            state.SkipWithError(qPrintable(QStringLiteral("the gallery did not read: ") + error));
            read->dispose();
            return;
        }
        read->dispose();
        parseMs += millisecondsOf([&] {
            QDomDocument document;
            document.setContent(bytes);
        });
        openMs += e;
        state.SetIterationTime(e / 1000.0);
    }
    state.counters["file_MB"] = bytes.size() / 1e6;
    state.counters["open_ms"] = openMs / state.iterations();
    state.counters["parse_ms"] = parseMs / state.iterations();
    state.counters["ratio"] = parseMs > 0 ? openMs / parseMs : 0;
}
BENCHMARK(BM_GalleryOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The dock's list filled again with the 200 items whose previews are there (as every change
// does), beside a plain list widget given the same pictures as icons; "first_fill_ms" is a new
// dock's widget made and its first picture drawn at the form's size (the items it shows are
// framed for it), beside the plain list's fill and picture ("first_ratio").
void BM_GalleryFillList(benchmark::State &state)
{
    Gallery &g = gallery();
    QWidget host;
    auto *widget = new vGalleryWidget(g.top, &host);
    const QList<QImage> icons = previewImages(g.top);
    QListWidget plain;
    plain.resize(widget->size());
    double fillMs = 0, plainMs = 0, firstMs = 0, coldMs = -1, slowestMs = 0, plainFirstMs = 0;
    for (auto _ : state) {
        std::unique_ptr<vGalleryWidget> fresh;
        const double first = millisecondsOf([&] {
            fresh.reset(new vGalleryWidget(g.top, &host));
            benchmark::DoNotOptimize(fresh->grab());
        });
        // The first widget of the process meets memory nothing touched before, as the first
        // gallery dock of a session does.
        if (coldMs < 0)
            coldMs = first;
        slowestMs = std::max(slowestMs, first);
        firstMs += first;
        fresh.reset();
        const double e = millisecondsOf([&] { widget->fillList(); });
        const double plainFill = millisecondsOf([&] {
            plain.clear();
            int i = 0;
            for (const QImage &icon : icons)
                plain.addItem(new QListWidgetItem(QIcon(QPixmap::fromImage(icon)),
                                                  QStringLiteral("item %1").arg(i++)));
        });
        plainMs += plainFill;
        plainFirstMs +=
            plainFill + millisecondsOf([&] { benchmark::DoNotOptimize(plain.grab()); });
        fillMs += e;
        state.SetIterationTime(e / 1000.0);
    }
    state.counters["fill_ms"] = fillMs / state.iterations();
    state.counters["first_fill_ms"] = firstMs / state.iterations();
    state.counters["first_fill_cold_ms"] = coldMs;
    state.counters["first_fill_slowest_ms"] = slowestMs;
    state.counters["plain_ms"] = plainMs / state.iterations();
    state.counters["plain_first_ms"] = plainFirstMs / state.iterations();
    state.counters["ratio"] = plainMs > 0 ? fillMs / plainMs : 0;
    state.counters["first_ratio"] = plainFirstMs > 0 ? firstMs / plainFirstMs : 0;
    delete widget;
}
BENCHMARK(BM_GalleryFillList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A save that encodes every preview (nothing of it saved before), beside encoding the 200
// previews alone; "warm_ms" is the next save, whose pictures were encoded before.
void BM_GallerySave(benchmark::State &state)
{
    Gallery &g = gallery();
    const QList<QImage> icons = previewImages(g.top);
    double saveMs = 0, encodeMs = 0, warmMs = 0;
    for (auto _ : state) {
        EncodedImageCache::clear();
        bool ok = false;
        const double e = millisecondsOf([&] { ok = g.save(); });
        if (!ok) {
            state.SkipWithError("the gallery was not written");
            return;
        }
        warmMs += millisecondsOf([&] { g.save(); });
        encodeMs += millisecondsOf([&] {
            for (const QImage &icon : icons)
                benchmark::DoNotOptimize(encodedText(icon));
        });
        saveMs += e;
        state.SetIterationTime(e / 1000.0);
    }
    state.counters["save_ms"] = saveMs / state.iterations();
    state.counters["encode_ms"] = encodeMs / state.iterations();
    state.counters["warm_ms"] = warmMs / state.iterations();
    state.counters["ratio"] = encodeMs > 0 ? saveMs / encodeMs : 0;
}
BENCHMARK(BM_GallerySave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// 200 items read from a file written without previews: the list renders each preview. Per
// preview, beside the list filled once the previews are there.
void BM_GalleryPreviewPerItem(benchmark::State &state)
{
    Gallery &g = gallery();
    QWidget host;
    auto *widget = new vGalleryWidget(g.top, &host);
    double makeMs = 0, fillMs = 0;
    for (auto _ : state) {
        for (const vxGraphics &item : G(g.top)->items())
            item.as<GraphicsBaseData>()->setPreviewIcon(vxGraphics());
        const double e = millisecondsOf([&] { widget->fillList(); });
        fillMs += millisecondsOf([&] { widget->fillList(); });
        makeMs += e;
        state.SetIterationTime(e / 1000.0 / ItemCount);
    }
    const double n = state.iterations();
    state.counters["fill_new_ms"] = makeMs / n;
    state.counters["fill_kept_ms"] = fillMs / n;
    state.counters["per_preview_ms"] = (makeMs - fillMs) / n / ItemCount;
    state.counters["ratio"] = fillMs > 0 ? makeMs / fillMs : 0;
    delete widget;
}
BENCHMARK(BM_GalleryPreviewPerItem)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A gallery file of about 50 MB (200 items whose previews are noise, so they do not compress):
// the open's peak extra resident memory, beside the file's size.
void BM_GalleryOpenMemory50MB(benchmark::State &state)
{
    Gallery big;
    std::mt19937 random(7);
    for (const vxGraphics &item : G(big.top)->items()) {
        QImage noise(256, 256, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = random() | 0xff000000u;
        }
        item.as<GraphicsBaseData>()->setPreviewIcon(PictData::create(noise, 1.0, 1.0));
    }
    if (!big.save()) {
        state.SkipWithError("the gallery was not written");
        return;
    }
    const double fileMB = QFileInfo(big.path).size() / 1e6;
    double extraMB = 0, openMs = 0;
    for (auto _ : state) {
        vxGraphics read(new StrokesGalleryData(QString()));
        const qint64 before = BenchMemory::residentKilobytes();
        BenchMemory::resetPeakResident();
        bool ok = false;
        const double e = millisecondsOf([&] { ok = StrokesGalleryData::readFile(read, big.path); });
        extraMB += (BenchMemory::peakResidentKilobytes() - before) / 1e3;
        read->dispose();
        if (!ok) {
            state.SkipWithError("the gallery did not read");
            return;
        }
        openMs += e;
        state.SetIterationTime(e / 1000.0);
    }
    state.counters["file_MB"] = fileMB;
    state.counters["peak_extra_MB"] = extraMB / state.iterations();
    state.counters["open_ms"] = openMs / state.iterations();
    state.counters["ratio"] = fileMB > 0 ? extraMB / state.iterations() / fileMB : 0;
}
BENCHMARK(BM_GalleryOpenMemory50MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QApplication>(argc, argv);
}
