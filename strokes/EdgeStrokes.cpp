#include "model/AppLog.h"
#include "strokes/CurvePiece.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

namespace {

void logEdgesLeftOut(const QString &caption)
{
    appendLog(QStringLiteral("Edges of \"%1\" left out: with them the render would hold more "
                             "than %2 edge pieces.")
                  .arg(caption)
                  .arg(StrokesTemplateData::MaxEdgePieces));
}

} // namespace

bool StrokesTemplateData::edgeStrokePieces(CurvePieceList &out, int limit) const
{
    // Only what continuity keeps of the strokes acts as an edge.
    return strokePieces(out, 0, 0, limit);
}

void StrokesTemplateData::lendEdges(StrokesRenderContext &context)
{
    if (!is_edge)
        return;
    clearEdgePieces();
    // A template cut into cells by other edges has no continuous strokes to lend.
    if (!edged_strokes || crossed_dir == 1) {
        if (!edgeStrokePieces(edgePieces, MaxEdgePieces - context.edges.size()))
            logEdgesLeftOut(caption);
    }
    context.edges += edgePieces;
}

void StrokesGroupData::addGlobalEdges(StrokesRenderContext &context) const
{
    for (int i = 0; i < children.size(); ++i) {
        const StrokesTemplateData *t = templateAt(i);
        if (t && t->is_edge && t->edge_global &&
            !t->edgeStrokePieces(context.edges, StrokesTemplateData::MaxEdgePieces))
            logEdgesLeftOut(t->caption);
    }
}
