// Reading an older project stream ("ACSTREAM") of one strokes group with 1,000 linear templates,
// each with every optional block of the base record, from memory: the header, the class table,
// the records and the release of the tree.
#include "bench/BenchMain.h"
#include "model/GraphicsData.h"
#include "model/ObjStreamReader.h"
#include "strokes/StrokesGroupData.h"
#include "tests/model/StreamFixture.h"

#include <QBuffer>

#include <benchmark/benchmark.h>

namespace {

// Each number is written into the records and again into the table given to finish, which pairs it
// with a class name, so both uses must agree.
constexpr qint32 groupClass = 70;
constexpr qint32 strokesClass = 71;
constexpr qint32 linearClass = 72;

// The sequence and width of these writes are the record's layout, so a value added, dropped or
// moved shifts all that follow. Only two values depend on n: for n = 200 they are 1.2 and 20.
void linearRecord(StreamBuilder &s, int n)
{
    s.record(linearClass, -1).int32(0).string("template");
    s.byte(1).record(groupClass, -1).int32(0).string("source"); // the source curves, present
    s.byte(1).byte(1);
    s.byte(0).byte(1).int32(0).int32(7).byte(0).int32(1).int32(0x336699).int32(10);
    s.byte(0).byte(0).byte(0).double80(1.0 + n * 0.001).byte(0);
    s.byte(1).byte(1);
    for (double length : {0.1, 1.0, 0.2, 1.0, 0.2})
        s.double80(length);
    s.int32(128).double80(0.0);
    for (double side : {0.0, 200.0, 0.0, 100.0})
        s.double80(side);
    s.byte(1).int32(2).byte(1).byte(0).byte(1);
    s.byte(1).double80(-2.83).double80(3.0).double80(0.0).double80(0.0).byte(0).byte(1);
    s.int32(1).int32(0).int32(4).double80(0.01).double80(0.0).byte(1).int32(240).int32(0).int32(0);
    s.byte(0);
    s.byte(0).byte(0);
    // The remainder keeps this value within 0 to 179 however many templates are asked for: n = 725
    // gives 5.
    s.double80(n % 180).double80(2.83).raw(QByteArray(3 + 24, '\0'));
    s.double80(0.0).double80(0.0).double80(0.0);
}

QByteArray olderStream(int templates)
{
    StreamBuilder s("v 104005");
    // This count must equal the number of records the loop below writes, before the group's own
    // closing fields.
    s.record(strokesClass, -1).int32(templates);
    for (int i = 0; i < templates; ++i)
        linearRecord(s, i);
    s.string("strokes").byte(0).byte(0).byte(0).byte(0);
    return s.finish({{"TGraphGroup", groupClass},
                     {"TStrokesGroup", strokesClass},
                     {"TLinearStrokesTemplate", linearClass}});
}

void BM_ReadOlderStream(benchmark::State &state)
{
    const int templates = int(state.range(0));
    // Built once ahead of the loop, so making the stream is not timed.
    const QByteArray bytes = olderStream(templates);
    for (auto _ : state) {
        QBuffer buffer;
        // QBuffer ignores setData while open, so the bytes go in first.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        ObjStreamReader reader(&buffer);
        vxGraphics root;
        // Short-circuiting keeps root from being examined unless both reads succeeded.
        if (!reader.readHeader() || !reader.readObject(root) ||
            StrokesGroupData::fromHandle(root)->childCount() != templates) {
            state.SkipWithError("the stream did not read whole");
            break;
        }
        root->dispose();
    }
    state.counters["templates"] = templates;
    state.counters["bytes"] = bytes.size();
    // Makes the reported rate templates per second: 3 iterations of 1000 count as 3000 items.
    state.SetItemsProcessed(state.iterations() * templates);
}
BENCHMARK(BM_ReadOlderStream)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
