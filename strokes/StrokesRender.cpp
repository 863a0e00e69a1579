#include "curves/CurveData.h"
#include "curves/IntervalSet.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

using namespace Invalidation;

// Pass driver ------------------------------------------------------------------------------------

void StrokesTemplateData::runPasses(StrokesRenderContext &context)
{
    // A transform left on the template (a move of the group form) goes into the strokes first.
    if (!objectTransform.isIdentity()) {
        setTransform(objectTransform);
        changeTransform(QTransform());
    }
    prepare(context);

    const quint32 request = context.requestFlags;
    if (baseDirty && requestsBase(request)) {
        generateBase(context);
        basreliefDirty = enbl_basrelief;
        continuityDirty = thicknessDirty = true;
        baseDirty = false;
        if (requestsBaseOnly(request))
            return;
    }
    if (basreliefDirty && (passMask & PassBasrelief))
        continuityDirty = thicknessDirty = true;

    const QVector<vxGraphics> base =
        source_curves ? source_curves.as<GraphicsGroupData>()->childList() : QVector<vxGraphics>();
    QVector<vxGraphics> strokes;
    bool changed = false;

    if ((passMask & PassThickness) && requestsThickness(request) &&
        (continuityDirty || thicknessDirty)) {
        applyThickness(context, base);
        // A pass broken off keeps its flags: the next render does it again whole.
        if (context.cancelled())
            return;
        basreliefDirty = thicknessDirty = false;
        changed = true;
    }
    if ((passMask & PassContinuity) && requestsContinuity(request)) {
        if (continuityDirty) {
            applyContinuity(context, base, strokes);
            if (context.cancelled())
                return;
            changed = true;
        } else {
            strokes = base;
        }
        continuityDirty = false;
        colorDirty = true;
    } else {
        strokes = base;
        changed = true;
    }
    if ((passMask & PassColor) && requestsColor(request) && colorDirty) {
        applyColor(context, strokes);
        if (context.cancelled())
            return;
        colorDirty = false;
        changed = true;
    }
    if (changed) {
        children = strokes;
        rebuildDrawing = true;
    }
    markChanged();
}

void StrokesTemplateData::resetSourceIntervals(int index)
{
    if (!source_curves || index < 0)
        return;
    for (const vxGraphics &curve : source_curves.as<GraphicsGroupData>()->childList()) {
        if (!isCurve(curve))
            continue;
        CurveData *c = curve.as<CurveData>();
        if (c->segmentCount < 0)
            c->refresh();
        CurveData::setIntervalSet(curve, index, makeInterval(0.0, std::max(0, c->segmentCount)));
    }
}

void StrokesTemplateData::finishIntervals()
{
    const bool combined = enbl_dotted || edged_strokes;
    for (const vxGraphics &stroke : qAsConst(children)) {
        if (!isCurve(stroke))
            continue;
        // Copies: asking for a set may grow the curve's list and move the others.
        const IntervalSet kept = CurveData::intervalSet(stroke, 0);
        if (!combined) {
            CurveData::setIntervalSet(stroke, 6, kept);
            continue;
        }
        IntervalSet dashes = CurveData::intervalSet(stroke, 2);
        IntervalSet edged = CurveData::intervalSet(stroke, 5);
        if (dashes.isEmpty() && edged.isEmpty()) {
            CurveData::setIntervalSet(stroke, 6, kept);
            continue;
        }
        intervalsIntersect(dashes, kept);
        intervalsIntersect(edged, kept);
        intervalsUniteAll(dashes, edged);
        CurveData::setIntervalSet(stroke, 6, dashes);
    }
}

// Render of a group ------------------------------------------------------------------------------

namespace {

// Edge pieces a template lends to the templates before it, and the stroke-mask curves of the
// others: the steps of the combining walk that come before its cuts.
void lendEdgesAndMasks(StrokesGroupData &group, const vxGraphics &handle, StrokesTemplateData &u,
                       StrokesRenderContext &context)
{
    if (u.is_edge) {
        u.clearEdgePieces();
        if (!u.edged_strokes || u.crossed_dir == 1)
            u.strokePieces(u.edgePieces, 0, 0);
        context.edges += u.edgePieces;
    }
    context.templateMaskCurves = group.collectMaskCurves(handle);
}

} // namespace

void StrokesGroupData::render(StrokesRenderContext &context)
{
    renderComplete = false;
    dpi = PictData::dpi(context.sourcePicture);

    context.mask = maskForRender(context);
    context.intervalMul = interval_mul;
    context.thicknessMul = thickness_mul;
    context.rotationMul = rotation_mul;
    context.sourcePicture = findSourcePicture();
    const QVector<CurvePiece> savedEdges = context.edges;

    // Clones take their curves from templates rendered in this same call, so they wait for them.
    QVector<vxGraphics> clones;
    for (const vxGraphics &child : qAsConst(children)) {
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
        if (!t || !t->is_clone_strokes)
            continue;
        if (const StrokesTemplateData *source = StrokesTemplateData::fromHandle(t->sourceStrokes());
            source && (source->baseDirty || source->basreliefDirty))
            t->invalidate(BaseLevel);
        if (t->needsRender()) {
            t->resetSourceIntervals(0);
            clones.append(child);
        }
    }

    progress.progressDone = 0;
    // Templates whose passes ran in this call; a render broken off before the combining passes
    // leaves them flagged at the colour level, so that the next render finishes the group.
    QVector<vxGraphics> rendered;
    const auto renderOne = [this, &context, &rendered](const vxGraphics &child,
                                                       StrokesTemplateData &t) {
        if (!context.checkpoint())
            return false;
        t.runPasses(context);
        if (context.cancelled())
            return false;
        rendered.append(child);
        markChildRendered(child);
        progress.progressDone += t.progressWeight();
        progress.continueProgress(0);
        return true;
    };
    const auto breakOff = [&context, &rendered, &savedEdges] {
        for (const vxGraphics &child : qAsConst(rendered))
            StrokesTemplateData::invalidateHandle(child, ColorLevel);
        context.edges = savedEdges;
    };
    for (int i = children.size() - 1; i >= 0; --i) {
        const vxGraphics child = children.at(i);
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
        if (!t || t->is_clone_strokes)
            continue;
        // A locked template keeps the strokes it has; without any it is rendered all the same.
        if (t->isLocked() && t->childCount() > 0)
            continue;
        if (t->needsRender() && !renderOne(child, *t)) {
            breakOff();
            return;
        }
    }
    for (const vxGraphics &child : qAsConst(clones)) {
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
        if (t && !renderOne(child, *t)) {
            breakOff();
            return;
        }
    }

    // The passes that combine templates. Walking backwards, a template's cuts see the edges of
    // the templates after it, never its own. Edged strokes come before the edges are lent, and
    // the cut at mask curves after the masks are collected, once those passes exist.
    for (int i = children.size() - 1; i >= 0; --i) {
        const vxGraphics child = children.at(i);
        StrokesTemplateData *u = StrokesTemplateData::fromHandle(child);
        if (!u)
            continue;
        if (u->enbl_dotted)
            u->resetSourceIntervals(2);
        lendEdgesAndMasks(*this, child, *u, context);
        if (u->enbl_dotted)
            u->applyDashes(context);
        u->finishIntervals();
    }
    // The edges of this group served its own templates only.
    context.edges = savedEdges;

    mask_changed = false;
    rebuildDrawing = true;
    markChanged();
    invalidatePreview();
    makePreviewIcon();
    renderComplete = true;
    emit vEnvironment::instance()->strokesRenderFinished();
}
