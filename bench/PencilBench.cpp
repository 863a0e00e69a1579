// Free-curve drawing and template changes on the render benchmark's A4 page. Each figure stands
// beside a reference timed in the same run (counter "ratio"):
// - a 2,000-point free-hand stroke drawn with the pencil tool, from its release (fit, growth of
//   the form, the pushed "pencil" step) against one plain curve made of the same points;
// - convert to hand-made of a 0.5 mm linear template over the page (about 1,200 strokes, and
//   half of that) into the program's free-curve kind, against one render of the template; the
//   strokes and outlines counters show the linear growth, and a run whose render left no drawn
//   stroke pieces to outline is reported as an error rather than a figure;
// - "change templates" over 20 forms of 4 templates, push and undo, against XML copies of the
//   80 templates made outside any command.
#include "bench/BenchMain.h"
#include "bench/RenderedA4Mesh.h"
#include "canvas/PencilToolData.h"
#include "canvas/vCanvasEvent.h"
#include "canvas/vGLWidget.h"
#include "curves/CurveData.h"
#include "curves/CurveFitter.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "panels/CanvasToolServices.h"
#include "project/CurveCommands.h"
#include "project/TemplateCommands.h"
#include "project/vProjectHandler.h"
#include "templates/CircleStrokesTemplateData.h"
#include "templates/FreeStrokesTemplateData.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QUndoStack>

#include <cmath>
#include <functional>
#include <memory>

namespace {

struct Page
{
    Page() : canvas(std::make_unique<vGLWidget>(nullptr, 0))
    {
        vEnvironment::instance()->setGLWidget(canvas.get(), canvas.get());
        canvas->setDocument(DocumentData::create(QSizeF(210, 297), 300));
        handler = std::make_unique<vProjectHandler>(canvas.get());
    }
    ~Page()
    {
        handler.reset();
        vEnvironment::instance()->setGLWidget(nullptr, nullptr);
    }
    vxGraphics model() const { return canvas->model(); }
    std::unique_ptr<vGLWidget> canvas;
    std::unique_ptr<vProjectHandler> handler;
};

Page *page = nullptr;

double millisecondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// A hand's wobbly line across the page: 2,000 points of a slow wave with a fast tremor.
QVector<QPointF> freeHandPoints(int count)
{
    QVector<QPointF> points;
    points.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / count;
        points.append(QPointF(50 + 500 * t + 0.3 * std::sin(i * 1.7),
                              400 + 120 * std::sin(6.0 * t) + 0.3 * std::cos(i * 2.3)));
    }
    return points;
}

void BM_PencilStrokeFitAndPush(benchmark::State &state)
{
    const QVector<QPointF> points = freeHandPoints(int(state.range(0)));
    const vxGraphics form = FreeMeshData::create(QRectF(40, 250, 520, 300));
    const vxGraphics templ = FreeCurveStrokesTemplateData::create();
    FreeStrokesTemplateData::of(templ)->averaning_ = 3;
    form.as<GraphicsBaseData>()->appendChild(templ);
    page->model().as<GraphicsBaseData>()->appendChild(form);
    page->canvas->setToolByType(AbstractToolData::PencilTool);
    PencilToolData *pencil = PencilToolData::of(page->canvas->activeTool());
    pencil->setAveraging(3);
    double push = 0, reference = 0;
    int steps = 0;
    for (auto _ : state) {
        page->canvas->selectObjects({templ}, false);
        vCanvasEvent event;
        event.advance(QPointF(), points.first(), QPointF());
        event.advance(QPointF(), points.first(), QPointF());
        pencil->dragStarted(event);
        for (const QPointF &p : points) {
            event.advance(QPointF(), p, QPointF());
            pencil->dragMoved(event);
        }
        const int before = page->canvas->undoStack()->count();
        push += millisecondsOf([&] { pencil->dragFinished(event); });
        steps += page->canvas->undoStack()->count() - before;
        reference += millisecondsOf([&] {
            const vxGraphics plain =
                CurveData::fromPoints(points, false, Qt::black, QColor(0, 0, 0, 0));
            benchmark::DoNotOptimize(plain.data());
        });
    }
    if (steps != int(state.iterations()))
        state.SkipWithError("a stroke pushed no step");
    state.counters["push_ms"] = push / state.iterations();
    state.counters["plain_curve_ms"] = reference / state.iterations();
    state.counters["ratio"] = push / reference;
    page->canvas->setToolByType(AbstractToolData::SelectionTool);
    page->canvas->undoStack()->clear();
    page->model().as<GraphicsBaseData>()->removeChild(form);
}
BENCHMARK(BM_PencilStrokeFitAndPush)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(20);

// The argument is the part of the page's height the form covers, in eighths.
void BM_ConvertToHandmade(benchmark::State &state)
{
    const QRectF rect(0, 0, BenchPage::PageRect.width(),
                      BenchPage::PageRect.height() * state.range(0) / 8.0);
    double convert = 0, reference = 0;
    qint64 strokes = 0, outlines = 0;
    for (auto _ : state) {
        const vxGraphics t = LinearStrokesTemplateData::create();
        LinearStrokesTemplateData::of(t)->interval = 0.5 * LinearStrokesTemplateData::PointsPerMm;
        LinearStrokesTemplateData::of(t)->angle = 0.0;
        const vxGraphics mesh = a4MeshWith({t}, rect);
        page->model().as<GraphicsBaseData>()->appendChild(mesh);
        reference += millisecondsOf([&] { renderA4Mesh(mesh); });
        strokes += groupOf(t)->childCount();
        vxGraphics made;
        convert += millisecondsOf([&] { made = page->handler->convertToHandmade(t); });
        outlines += FreeCurveTemplate::curves(made).size();
        if (!FreeStrokesTemplateData::isFreeCurveTemplate(made)) {
            state.SkipWithError("no free-curve template was made");
            break;
        }
        page->canvas->undoStack()->clear();
        page->model().as<GraphicsBaseData>()->removeChild(mesh);
        mesh->dispose();
    }
    // Without outlines the convert did no work and its time says nothing.
    if (outlines == 0)
        state.SkipWithError("the render left no drawn stroke pieces to outline");
    state.counters["strokes"] = double(strokes) / state.iterations();
    state.counters["outlines"] = double(outlines) / state.iterations();
    state.counters["convert_ms"] = convert / state.iterations();
    state.counters["render_ms"] = reference / state.iterations();
    state.counters["ratio"] = convert / reference;
    // Equal at both sizes when the convert is linear in the strokes.
    state.counters["convert_us_per_stroke"] = strokes ? 1000.0 * convert / strokes : 0.0;
}
BENCHMARK(BM_ConvertToHandmade)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ChangeTemplates(benchmark::State &state)
{
    const int forms = int(state.range(0));
    QList<vxGraphics> groups;
    for (int i = 0; i < forms; ++i) {
        const vxGraphics form = FreeMeshData::create(QRectF(10 + 25 * i, 10, 20, 20));
        for (int k = 0; k < 4; ++k) {
            const vxGraphics t = LinearStrokesTemplateData::create();
            LinearStrokesTemplateData::of(t)->angle = 20.0 * k;
            form.as<GraphicsBaseData>()->appendChild(t);
        }
        page->model().as<GraphicsBaseData>()->appendChild(form);
        groups.append(form);
    }
    QList<vxGraphics> given;
    for (int k = 0; k < 4; ++k)
        given.append(k % 2 ? LinearStrokesTemplateData::create()
                           : CircleStrokesTemplateData::create());
    double push = 0, undo = 0, reference = 0;
    for (auto _ : state) {
        push += millisecondsOf([&] {
            page->canvas->pushUndoCommand(new commChangeTemplates(QStringLiteral("change templates"),
                                                                  groups, given,
                                                                  page->canvas.get()),
                                          false);
        });
        undo += millisecondsOf([&] { page->canvas->undoStack()->undo(); });
        reference += millisecondsOf([&] {
            for (int i = 0; i < forms; ++i) {
                for (const vxGraphics &t : given)
                    benchmark::DoNotOptimize(cloneObject(t).data());
            }
        });
        page->canvas->undoStack()->clear();
    }
    state.counters["push_ms"] = push / state.iterations();
    state.counters["undo_ms"] = undo / state.iterations();
    state.counters["copies_ms"] = reference / state.iterations();
    state.counters["push_ratio"] = push / reference;
    state.counters["undo_ratio"] = undo / reference;
    for (const vxGraphics &form : groups)
        page->model().as<GraphicsBaseData>()->removeChild(form);
}
BENCHMARK(BM_ChangeTemplates)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerDocumentKinds();
    installCanvasServices();
    Page shared;
    page = &shared;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    page = nullptr;
    return 0;
}
