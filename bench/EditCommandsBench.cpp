// Curve, mask and mesh edits as undo steps on the render benchmark's A4 page (300 dpi): the mask
// brush's first push and its later undo and redo, the memory a mask step keeps, an edge insert on
// a 20 × 20 form and a recorded edit of a long curve. Each figure stands beside a reference
// timed in the same run (counter "ratio"):
// - mask steps against one copy of the mask image (the least a painted step must do), the first
//   push with a black brush and with a white one;
// - the edge insert against the mesh's own insert without the command;
// - the curve edit against one write of the curve to XML, and 10,000 nodes against 1,000
//   (a linear edit gives a ratio near 10).
#include "bench/BenchMain.h"
#include "bench/BenchMemory.h"
#include "bench/BenchPage.h"

#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/XmlIoContext.h"
#include "model/vEnvironment.h"
#include "project/CurveCommands.h"
#include "project/MaskCommands.h"
#include "project/MeshCommands.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QDomDocument>
#include <QElapsedTimer>

#include <cmath>
#include <memory>

namespace {

struct Page
{
    Page() : canvas(std::make_unique<vGLWidget>(nullptr, 0))
    {
        vEnvironment::instance()->setGLWidget(canvas.get(), canvas.get());
        const vxGraphics document = DocumentData::create(QSizeF(210, 297), 300);
        model = DocumentData::model(document);
        LrSectionData::setSourcePict(model, PictData::create(BenchPage::photoLikeImage(),
                                                             BenchPage::PixelsPerPoint,
                                                             BenchPage::PixelsPerPoint));
        canvas->setDocument(document);
    }
    ~Page() { vEnvironment::instance()->setGLWidget(nullptr, nullptr); }

    std::unique_ptr<vGLWidget> canvas;
    vxGraphics model;
};

Page *page = nullptr;

// A brush outline of 200 points: a wavy ring round the middle of the page, in picture pixels.
QPainterPath brushOutline()
{
    QPainterPath path;
    const QPointF centre(1240, 1750);
    for (int i = 0; i < 200; ++i) {
        const double a = 2 * M_PI * i / 200;
        const double r = 600 + 40 * std::sin(a * 9);
        const QPointF p = centre + QPointF(std::cos(a), std::sin(a)) * r;
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// One copy of the page's mask image, the reference of the mask steps.
double imageCopyMilliseconds()
{
    QImage image(BenchPage::PixelsWide, BenchPage::PixelsHigh, QImage::Format_ARGB32);
    image.fill(0xffffffffu);
    QImage copy;
    const double ms = millisecondsOf([&] {
        copy = image.copy();
        copy.setPixel(0, 0, 0);
    });
    benchmark::DoNotOptimize(copy.bits());
    return ms;
}

// The first push of a brush on a form without a map, which starts from the form's black fill.
void editMaskFirstPush(benchmark::State &state, const QBrush &brush)
{
    const QPainterPath path = brushOutline();
    const QTransform toPoints = QTransform::fromScale(1 / BenchPage::PixelsPerPoint,
                                                      1 / BenchPage::PixelsPerPoint);
    double push = 0, reference = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const vxGraphics form = FreeMeshData::create(BenchPage::PageRect.adjusted(20, 20, -20, -20));
        form.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
        page->model.as<GraphicsBaseData>()->appendChild(form);
        reference += imageCopyMilliseconds();
        // The path comes in points; the command maps it into picture pixels.
        auto *command = new commEditMask(page->model, form, vxGraphics(), toPoints.map(path),
                                         QPen(Qt::NoPen), brush, QRectF(),
                                         QTransform::fromScale(BenchPage::PixelsPerPoint,
                                                               BenchPage::PixelsPerPoint),
                                         1, true, page->canvas.get());
        state.ResumeTiming();
        push += millisecondsOf([&] { page->canvas->pushUndoCommand(command, false); });
        state.PauseTiming();
        page->canvas->undoStack()->clear();
        page->model.as<GraphicsBaseData>()->removeChild(form);
        form->dispose();
        state.ResumeTiming();
    }
    state.counters["push_ms"] = push / state.iterations();
    state.counters["image_copy_ms"] = reference / state.iterations();
    state.counters["ratio"] = push / reference;
}

// A black brush leaves a map of one colour; a white one shows the strokes inside the outline, and
// its map is blurred into the mask picture.
void BM_EditMaskFirstPush(benchmark::State &state)
{
    editMaskFirstPush(state, QBrush(Qt::black));
}
BENCHMARK(BM_EditMaskFirstPush)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EditMaskFirstPushShowing(benchmark::State &state)
{
    editMaskFirstPush(state, QBrush(Qt::white));
}
BENCHMARK(BM_EditMaskFirstPushShowing)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EditMaskUndoRedoAndMemory(benchmark::State &state)
{
    const QPainterPath path = brushOutline();
    const vxGraphics form = FreeMeshData::create(BenchPage::PageRect.adjusted(20, 20, -20, -20));
    form.as<GraphicsBaseData>()->appendChild(LinearStrokesTemplateData::create());
    page->model.as<GraphicsBaseData>()->appendChild(form);
    const double reference = imageCopyMilliseconds();
    constexpr int Steps = 8;
    double undo = 0, redo = 0, validate = 0, perStepMiB = 0;
    page->canvas->validateObjects();
    for (auto _ : state) {
        const qint64 before = BenchMemory::residentKilobytes();
        for (int i = 0; i < Steps; ++i) {
            const QTransform shift = QTransform::fromTranslate(i * 40, 0);
            page->canvas->pushUndoCommand(
                new commEditMask(page->model, form, vxGraphics(), shift.map(path),
                                 QPen(Qt::NoPen), QBrush(i % 2 ? Qt::white : Qt::black), QRectF(),
                                 QTransform(), 1, false, page->canvas.get()),
                false);
        }
        perStepMiB += double(BenchMemory::residentKilobytes() - before) / 1024.0 / Steps;
        // A step keeps its map, not the mask picture built from it: the validation after each
        // undo and redo builds that picture again, and is timed on its own.
        for (int i = 0; i < Steps; ++i) {
            undo += millisecondsOf([&] { page->canvas->undoStack()->undo(); });
            validate += millisecondsOf([&] { page->canvas->validateObjects(); });
        }
        for (int i = 0; i < Steps; ++i) {
            redo += millisecondsOf([&] { page->canvas->undoStack()->redo(); });
            validate += millisecondsOf([&] { page->canvas->validateObjects(); });
        }
        page->canvas->undoStack()->clear();
    }
    const double n = double(state.iterations()) * Steps;
    const double imageMiB = BenchPage::PixelsWide * BenchPage::PixelsHigh * 4 / 1048576.0;
    state.counters["undo_ms"] = undo / n;
    state.counters["redo_ms"] = redo / n;
    state.counters["validate_after_ms"] = validate / (2 * n);
    state.counters["undo_ratio"] = undo / n / reference;
    state.counters["redo_ratio"] = redo / n / reference;
    state.counters["rss_per_step_MiB"] = perStepMiB / state.iterations();
    state.counters["mask_image_MiB"] = imageMiB;
    state.counters["memory_ratio"] = perStepMiB / state.iterations() / imageMiB;
    page->model.as<GraphicsBaseData>()->removeChild(form);
    form->dispose();
}
BENCHMARK(BM_EditMaskUndoRedoAndMemory)->Unit(benchmark::kMillisecond)->Iterations(2);

FormApplyData gridRecord(int n)
{
    FormApplyData data;
    data.rows = n;
    data.columns = n;
    const double side = 400;
    for (int i = 0; i <= n; ++i) {
        FormCurveData row, column;
        for (int j = 0; j <= n; ++j) {
            row.nodes.append(CurveNode(side * j / n, side * i / n, 1));
            row.gridNodes.append(j);
            column.nodes.append(CurveNode(side * i / n, side * j / n, 1));
            column.gridNodes.append(j);
        }
        data.rowCurves.append(row);
        data.columnCurves.append(column);
    }
    return data;
}

void BM_InsertEdgeOnA20By20Form(benchmark::State &state)
{
    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 400, 400));
    FreeMeshData *m = FreeMeshData::fromHandle(mesh);
    m->applyFormData(gridRecord(20));
    page->model.as<GraphicsBaseData>()->appendChild(mesh);
    double command = 0, reference = 0;
    for (auto _ : state) {
        const vxGraphics edge = m->rowEdges.at(10);
        command += millisecondsOf([&] {
            page->canvas->pushUndoCommand(
                new commInsertEdge(QStringLiteral("insert edge above"), 0, edge, mesh,
                                   page->canvas.get()),
                false);
        });
        page->canvas->undoStack()->undo();
        reference += millisecondsOf([&] { m->insertRowEdgeAbove(10); });
        m->removeGridEdge(m->rowEdges.at(10));
        page->canvas->undoStack()->clear();
    }
    state.counters["command_ms"] = command / state.iterations();
    state.counters["mesh_insert_ms"] = reference / state.iterations();
    state.counters["ratio"] = command / reference;
    page->model.as<GraphicsBaseData>()->removeChild(mesh);
    mesh->dispose();
}
BENCHMARK(BM_InsertEdgeOnA20By20Form)->Unit(benchmark::kMillisecond)->Iterations(20);

vxGraphics longCurve(int nodes)
{
    QVector<QPointF> points;
    points.reserve(nodes);
    for (int i = 0; i < nodes; ++i)
        points.append(QPointF(i * 0.05, 100 + 20 * std::sin(i * 0.01)));
    return CurveData::fromPoints(points, false, Qt::black, QColor(0, 0, 0, 0));
}

// Construction (before), the edit, the push (after), an undo and a redo.
double changeCurveMilliseconds(const vxGraphics &curve)
{
    return millisecondsOf([&] {
        auto *command = new commChangeCurve(QStringLiteral("Move nodes"), curve, page->canvas.get());
        curve.as<CurveData>()->moveNode(5, QPointF(1, 1));
        page->canvas->pushUndoCommand(command, false);
        page->canvas->undoStack()->undo();
        page->canvas->undoStack()->redo();
    });
}

void BM_ChangeCurveOf10000Nodes(benchmark::State &state)
{
    const vxGraphics small = longCurve(1000);
    const vxGraphics large = longCurve(10000);
    double smallMs = 0, largeMs = 0, writeMs = 0;
    for (auto _ : state) {
        smallMs += changeCurveMilliseconds(small);
        largeMs += changeCurveMilliseconds(large);
        writeMs += millisecondsOf([&] {
            QDomDocument document;
            QDomElement element = document.createElement(QStringLiteral("curve"));
            XmlIoContext context;
            context.compressCurves = 1;
            large->writeXml(element, document, &context);
        });
        page->canvas->undoStack()->clear();
    }
    const double n = state.iterations();
    state.counters["10000_nodes_ms"] = largeMs / n;
    state.counters["1000_nodes_ms"] = smallMs / n;
    state.counters["linearity_ratio"] = largeMs / smallMs;
    state.counters["one_write_ms"] = writeMs / n;
    state.counters["ratio"] = largeMs / writeMs;
}
BENCHMARK(BM_ChangeCurveOf10000Nodes)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerDocumentKinds();
    Page shared;
    page = &shared;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    page = nullptr;
    return 0;
}
