#pragma once

#include "bench/ProcessCpu.h"
#include "bench/RenderedA4Mesh.h"
#include "model/WorkerThreads.h"

#include <benchmark/benchmark.h>

// The mapping onto the form alone, on one thread, after the template generated its unit-square
// curves: the work the generated nodes ask of the form map, per metre of stroke, beside a
// reference's CPU time per metre (the linear kind's whole render, all its threads).
inline void timeMappingAlone(benchmark::State &state, const vxGraphics &templ,
                             double referenceCpuMsPerMetre)
{
    const vxGraphics mesh = a4MeshWith({templ});
    auto *m = FreeMeshData::fromHandle(mesh);
    auto *t = StrokesTemplateData::fromHandle(m->childAt(0));
    renderA4Mesh(mesh);
    StrokesRenderContext context;
    context.requestFlags = 47;
    context.pixelsPerPoint = BenchPage::PixelsPerPoint;
    MeshRenderPreparation prepared;
    m->prepareRender(context, prepared);
    WorkerThreads::setCount(1);
    double ms = 0.0;
    double sourceNodes = 0.0;
    for (auto _ : state) {
        t->sourceCurves().as<GraphicsGroupData>()->clear();
        t->generate(prepared.context);
        sourceNodes = strokeNodes(*t);
        const double before = processCpuMs();
        t->mapOntoForm(prepared.context);
        ms += processCpuMs() - before;
    }
    WorkerThreads::setCount(0);
    ms /= state.iterations();
    const double metres = strokeMetres(*t);
    state.counters["mapping_cpu_ms"] = ms;
    state.counters["source_nodes"] = sourceNodes;
    state.counters["mapped_nodes"] = strokeNodes(*t);
    if (referenceCpuMsPerMetre > 0.0 && metres > 0.0)
        state.counters["per_metre_x_linear_render"] = ms / metres / referenceCpuMsPerMetre;
    else
        state.SkipWithError("the linear reference did not run first");
    mesh->dispose();
}
