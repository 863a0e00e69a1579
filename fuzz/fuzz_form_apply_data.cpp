// A form generator's record built from the bytes, applied to a mesh as an undo step, undone and
// redone: a faulty record must be refused whole, a sound one must come and go without a crash.
#include "fuzz/FuzzSupport.h"
#include "meshes/FreeMeshData.h"
#include "project/MeshCommands.h"

#include <QUndoStack>

#include <cstring>

namespace {

// Reads the input front to back; past its end every read gives zeros.
class Bytes
{
public:
    Bytes(const uint8_t *data, size_t size) : at(data), end(data + size) {}

    int small(int limit) { return at < end ? int(*at++) % limit : 0; }
    int any()
    {
        qint32 v = 0;
        const size_t n = std::min<size_t>(sizeof v, size_t(end - at));
        std::memcpy(&v, at, n);
        at += n;
        return v;
    }
    // Mostly modest coordinates, sometimes any double the bytes spell (NaN, infinity, 1e300).
    double number()
    {
        if (small(8) == 0) {
            double v = 0.0;
            const size_t n = std::min<size_t>(sizeof v, size_t(end - at));
            std::memcpy(&v, at, n);
            at += n;
            return v;
        }
        const int hi = small(256);
        const int lo = small(256);
        return (hi * 256 + lo) / 64.0 - 200.0;
    }

private:
    const uint8_t *at;
    const uint8_t *end;
};

FormCurveData makeEdge(Bytes &in)
{
    FormCurveData edge;
    const int nodes = in.small(16);
    for (int i = 0; i < nodes; ++i)
        edge.nodes.append(CurveNode(in.number(), in.number(), in.small(4) == 0 ? 4 : 1));
    const int grid = in.small(8);
    for (int i = 0; i < grid; ++i)
        edge.gridNodes.append(in.small(8) == 0 ? in.any() : in.small(20));
    return edge;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Bytes in(data, size);
    FormApplyData form;
    form.closed = in.small(2) == 1;
    form.flags = in.small(32);
    const int rowEdges = in.small(12);
    const int columnEdges = in.small(12);
    for (int i = 0; i < rowEdges; ++i)
        form.rowCurves.append(makeEdge(in));
    for (int i = 0; i < columnEdges; ++i)
        form.columnCurves.append(makeEdge(in));
    // Counts that mostly agree with the lists, and sometimes say anything.
    form.rows = in.small(4) == 0 ? in.any() : rowEdges - 1;
    form.columns = in.small(4) == 0 ? in.any() : columnEdges - 1;
    form.center = QPointF(in.number(), in.number());

    const vxGraphics mesh = FreeMeshData::create(QRectF(0, 0, 100, 100));
    {
        QUndoStack stack;
        stack.push(new commApplyFormData(QStringLiteral("Change form"), mesh, form,
                                         QStringLiteral("fuzz"), QTransform(), 1, nullptr));
        stack.undo();
        stack.redo();
        // A sound form takes edits of its own afterwards.
        const QVector<vxGraphics> rows = FreeMeshData::rowEdgesOf(mesh);
        if (!rows.isEmpty()) {
            stack.push(new commInsertEdge(QStringLiteral("insert edge above"), in.small(4),
                                          rows.at(in.small(rows.size())), mesh, nullptr));
            stack.undo();
        }
    }
    mesh->dispose();
    return 0;
}
