#include "strokes/CurvePiece.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

void StrokesTemplateData::edgeStrokePieces(CurvePieceList &out) const
{
    // Only what continuity keeps of the strokes acts as an edge.
    strokePieces(out, 0, 0);
}

void StrokesTemplateData::lendEdges(StrokesRenderContext &context)
{
    if (!is_edge)
        return;
    clearEdgePieces();
    // A template cut into cells by other edges has no continuous strokes to lend.
    if (!edged_strokes || crossed_dir == 1)
        edgeStrokePieces(edgePieces);
    context.edges += edgePieces;
}

void StrokesGroupData::addGlobalEdges(StrokesRenderContext &context) const
{
    for (int i = 0; i < children.size(); ++i) {
        const StrokesTemplateData *t = templateAt(i);
        if (t && t->is_edge && t->edge_global)
            t->edgeStrokePieces(context.edges);
    }
}
