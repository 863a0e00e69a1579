// Grouping a selection by control code, as the properties panel does on every refresh: the eight
// property groups over 1,000 templates in 100 free meshes. The reference, timed in the same
// iterations, walks the same tree eight times and files every template under its type code in a
// multimap: the least any grouping of the selection costs. "ratio_to_walk" is the grouping's time
// over the reference's.
#include "BenchMain.h"

#include "meshes/FreeMeshData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/ObjectFactory.h"
#include "panels/vPropertiesController.h"
#include "strokes/StrokesTemplateData.h"

#include <chrono>

namespace {

constexpr quint32 groupCodes[] = {0x2010000, 0x2020000, 0x2030000, 0x2040000,
                                  0x2050000, 0x2060000, 0x2070000, 0x2080000};

void add(const vxGraphics &parent, const vxGraphics &child)
{
    static_cast<GraphicsBaseData *>(parent.data())->appendChild(child);
}

// 10 sections x 10 meshes x 10 templates; the values repeat every 7 templates, so each group
// has a handful of codes with many templates each, as a real selection does.
struct Selection
{
    Selection()
    {
        root = LrSectionData::create();
        int n = 0;
        for (int s = 0; s < 10; ++s) {
            vxGraphics section = LrSectionData::create();
            add(root, section);
            for (int m = 0; m < 10; ++m) {
                vxGraphics mesh = FreeMeshData::create();
                add(section, mesh);
                for (int t = 0; t < 10; ++t, ++n) {
                    vxGraphics templ = createGraphicsObject(0x01001101u);
                    StrokesTemplateData *d = StrokesTemplateData::fromHandle(templ);
                    d->uplimit = n % 7;
                    d->base_width = 0.1 * (n % 7);
                    d->color_mode = n % 3;
                    d->enbl_dotted = n % 2;
                    add(mesh, templ);
                }
            }
        }
        group = GraphicsGroupData::create({root});
    }
    ~Selection()
    {
        groupOf(group)->clear();
        root->dispose();
    }
    vxGraphics root;
    vxGraphics group;
};

void walk(const vxGraphics &group, QMultiMap<qint64, TGraphicsBase> &out)
{
    for (const vxGraphics &child : groupOf(group)->childList()) {
        const quint32 type = child->classId();
        if ((type & 0x01001100u) == 0x01001100u)
            out.insert(type, child);
        else if (type & 0x100u)
            walk(child, out);
    }
}

void BM_CollectValueSets8Groups1000Templates(benchmark::State &state)
{
    Selection selection;
    double collectSeconds = 0.0;
    double walkSeconds = 0.0;
    qint64 filed = 0;
    for (auto _ : state) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        vPropertiesController controller;
        for (quint32 code : groupCodes) {
            QList<qint64> codes;
            QMultiMap<qint64, TGraphicsBase> objects;
            controller.collectValueSets(selection.group, code, codes, objects);
            filed += objects.size();
            benchmark::DoNotOptimize(codes.size());
        }
        const auto collected = Clock::now();
        for (int i = 0; i < 8; ++i) {
            QMultiMap<qint64, TGraphicsBase> objects;
            walk(selection.group, objects);
            benchmark::DoNotOptimize(objects.size());
        }
        const auto walked = Clock::now();
        const double seconds = std::chrono::duration<double>(collected - start).count();
        collectSeconds += seconds;
        walkSeconds += std::chrono::duration<double>(walked - collected).count();
        state.SetIterationTime(seconds);
    }
    state.counters["templates_filed"] = double(filed) / double(state.iterations());
    state.counters["walk_ms"] = 1000.0 * walkSeconds / double(state.iterations());
    state.counters["ratio_to_walk"] = walkSeconds > 0.0 ? collectSeconds / walkSeconds : 0.0;
}
BENCHMARK(BM_CollectValueSets8Groups1000Templates)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
