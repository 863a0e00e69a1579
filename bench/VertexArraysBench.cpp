/*
 * Times turning rendered strokes into vertex arrays. A shared page is built and rendered once,
 * ahead of the timed loop; each iteration then runs every child of its mesh through buildInto with
 * one store. Strips and vertices are counted from that store after timing ends, so the tally costs
 * the measurement nothing.
 */
#include "meshes/FreeMeshData.h"
#include "model/PictData.h"
#include "strokes/StrokeVertexArrays.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include "bench/BenchMain.h"
#include "bench/BenchPage.h"

#include <benchmark/benchmark.h>

namespace {

using namespace BenchPage;

// An A4 page at 300 dpi under a free mesh of linear templates, rendered once: the strokes the
// render thread turns into vertex arrays after a pass.
struct Page
{
    Page()
    {
        picture = PictData::create(photoLikeImage(), PixelsWide / PageRect.width(),
                                   PixelsHigh / PageRect.height());
        FreeMeshData *m = FreeMeshData::fromHandle(mesh);
        m->setSourcePicture(picture);
        // Two line sets at right angles, half a millimetre apart, so the mesh gets two children.
        for (double angle : {0.0, 90.0}) {
            auto *t = new LinearStrokesTemplateData;
            t->interval = 0.5 * LinearStrokesTemplateData::PointsPerMm;
            t->angle = angle;
            m->appendChild(vxGraphics(static_cast<StrokesTemplateData *>(t)));
        }
        StrokesRenderContext context;
        context.requestFlags = 47;
        context.pixelsPerPoint = PixelsPerPoint;
        m->render(context);
    }

    vxGraphics picture;
    vxGraphics mesh = FreeMeshData::create(PageRect);
};

Page &page()
{
    // Built on the first call and kept, so when the library reruns the benchmark to settle its
    // iteration count, the rendering is not repeated.
    static Page p;
    return p;
}

// Arrays of every template of the page, as the render thread builds them after a pass.
void BM_BuildVertexArrays(benchmark::State &state)
{
    const auto *mesh = page().mesh.as<StrokesGroupData>();
    StrokeVertexArrayStore store;
    qint64 vertices = 0;
    qint64 strips = 0;
    for (auto _ : state) {
        for (int i = 0; i < mesh->childCount(); ++i)
            StrokeVertexArrays::buildInto(store, mesh->childAt(i), 300.0 / 25.4);
    }
    for (int i = 0; i < mesh->childCount(); ++i) {
        StrokeVertexArrayList arrays;
        store.find(mesh->childAt(i)->objectId(), arrays);
        strips += arrays.size();
        // Three array entries make one vertex: a size of 12 counts as 4.
        for (const StrokeVertexArray &a : qAsConst(arrays))
            vertices += a.size() / 3;
    }
    state.counters["strips"] = double(strips);
    state.counters["vertices"] = double(vertices);
    // The tally covers one pass, hence the multiplication: 1,000 vertices over 10 iterations in 2
    // s report 5,000 per second.
    state.counters["vertices_per_s"] =
        benchmark::Counter(double(vertices) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BuildVertexArrays)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
