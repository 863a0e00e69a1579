#include "curves/CurveData.h"
#include "curves/IntervalSet.h"
#include "model/PictData.h"
#include "model/WorkerThreads.h"
#include "model/vEnvironment.h"
#include "strokes/FormCalculator.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/MaskCutScratch.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesRenderContext.h"
#include "strokes/StrokesTemplateData.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace Invalidation;

// Progress ---------------------------------------------------------------------------------------

int RenderingProgressNotifier::done() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return progressDone;
}

void RenderingProgressNotifier::reset()
{
    std::lock_guard<std::mutex> lock(mutex);
    progressDone = 0;
}

void RenderingProgressNotifier::advance(int weight)
{
    std::lock_guard<std::mutex> lock(mutex);
    progressDone += weight;
    emit renderingProgress(progressDone);
}

void RenderingProgressNotifier::report(int share)
{
    std::lock_guard<std::mutex> lock(mutex);
    emit renderingProgress(share + progressDone);
}

namespace {

// The templates whose own passes (base curves, thickness, continuity) would run: only they are
// worth a thread; a colour-only render is over before a thread would have started.
bool hasSamplingWork(const StrokesTemplateData &t)
{
    return t.baseDirty || t.basreliefDirty || t.continuityDirty || t.thicknessDirty;
}

} // namespace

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
    // Set 0 is new when the base curves or the continuity pass are.
    bool freshContinuity = false;
    bool freshBase = false;
    if (baseDirty && requestsBase(request)) {
        generateBase(context);
        freshBase = true;
        freshContinuity = true;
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
            freshContinuity = true;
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
        QVector<vxGraphics> previous = std::move(children);
        children = strokes;
        rebuildDrawing = true;
        // Base curves made anew leave the old strokes behind with the widths they carried.
        if (freshBase)
            keepWidthNodes(previous);
    }
    if (freshContinuity)
        keepOwnIntervals();
    markChanged();
}

void StrokesTemplateData::keepOwnIntervals()
{
    for (const vxGraphics &stroke : qAsConst(children)) {
        if (!isCurve(stroke))
            continue;
        // A copy: asking for set 7 may grow the curve's list of sets and move set 0.
        const IntervalSet kept = CurveData::intervalSet(stroke, 0);
        CurveData::setIntervalSet(stroke, OwnKeptSet, kept);
    }
}

void StrokesTemplateData::restoreOwnIntervals()
{
    for (const vxGraphics &stroke : qAsConst(children)) {
        // Strokes that never went through the passes (read from a file, made by a pass) keep
        // what they have.
        if (isCurve(stroke) && stroke.as<CurveData>()->intervalSets.size() > OwnKeptSet) {
            const IntervalSet kept = CurveData::intervalSet(stroke, OwnKeptSet);
            CurveData::setIntervalSet(stroke, 0, kept);
        }
    }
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

    progress.reset();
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
        progress.advance(t.progressWeight());
        return true;
    };
    const auto breakOff = [&context, &rendered, &savedEdges] {
        for (const vxGraphics &child : qAsConst(rendered))
            StrokesTemplateData::invalidateHandle(child, ColorLevel);
        context.edges = savedEdges;
    };

    // Until the combining passes no template reads another's strokes: they are rendered side by
    // side when there are threads for it, in the order of the serial walk otherwise.
    QVector<vxGraphics> due;
    int sampling = 0;
    for (int i = children.size() - 1; i >= 0; --i) {
        const vxGraphics child = children.at(i);
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
        if (!t || t->is_clone_strokes)
            continue;
        // A locked template keeps the strokes it has; without any it is rendered all the same.
        if (t->isLocked() && t->childCount() > 0)
            continue;
        // A damaged file may list one template twice in its group: it is rendered once (side by
        // side, two threads would write its strokes at once).
        if (t->needsRender() && !due.contains(child)) {
            due.append(child);
            sampling += hasSamplingWork(*t) ? 1 : 0;
        }
    }
    // Every core takes part even with fewer templates than cores: a template spreads its
    // strokes over the threads that have no template of their own.
    const int threads = WorkerThreads::count();
    if (threads > 1 && due.size() > 1 && sampling > 1) {
        if (!renderSideBySide(context, due, threads, rendered)) {
            breakOff();
            return;
        }
    } else {
        for (const vxGraphics &child : qAsConst(due)) {
            if (!renderOne(child, *StrokesTemplateData::fromHandle(child))) {
                breakOff();
                return;
            }
        }
    }
    for (const vxGraphics &child : qAsConst(clones)) {
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(child);
        if (t && !renderOne(child, *t)) {
            breakOff();
            return;
        }
    }

    // The passes that combine templates. Walking backwards, a template's edged strokes see the
    // edges of the templates after it, never its own; its own edges are lent after its edged
    // pass, and its cut at mask curves follows, once the masks for it are collected.
    // One band image for every cut of the walk; a render inside another one shares the outer's.
    MaskCutScratch scratch;
    MaskCutScratch *const outerScratch = context.cutScratch;
    if (!outerScratch)
        context.cutScratch = &scratch;
    for (int i = children.size() - 1; i >= 0; --i) {
        const vxGraphics child = children.at(i);
        StrokesTemplateData *u = StrokesTemplateData::fromHandle(child);
        if (!u)
            continue;
        u->restoreOwnIntervals();
        if (u->enbl_dotted)
            u->resetSourceIntervals(2);
        u->applyEdgedStrokes(context);
        u->lendEdges(context);
        context.templateMaskCurves = collectMaskCurves(child);
        u->cutAtMaskCurves(context, u->childList());
        if (u->enbl_dotted)
            u->applyDashes(context);
        u->finishIntervals();
    }
    context.cutScratch = outerScratch;
    // The edges of this group served its own templates only.
    context.edges = savedEdges;

    mask_changed = false;
    rebuildDrawing = true;
    markChanged();
    // The icon shows the strokes as they were: it is made again when something asks for it (the
    // layers panels, picking by the picture, presets, galleries), not by any pass.
    invalidatePreview();
    renderComplete = true;
    emit vEnvironment::instance()->strokesRenderFinished();
}

bool StrokesGroupData::renderSideBySide(StrokesRenderContext &context,
                                        const QVector<vxGraphics> &due, int threads,
                                        QVector<vxGraphics> &rendered)
{
    // The GUI thread may wait here to read or change the tree: no task has started yet.
    if (!context.checkpoint())
        return false;
    // Each task renders on a copy of the context with a form of its own: mapping onto the form
    // moves the form's cached cell, and the lists of the record are shared read-only.
    std::vector<char> done(size_t(due.size()), 0);
    WorkerThreads::runHelped(due.size(), threads, [&](int k) {
        if (context.cancelled())
            return;
        StrokesTemplateData *t = StrokesTemplateData::fromHandle(due.at(k));
        StrokesRenderContext own(context);
        std::unique_ptr<FormCalculator> form;
        if (context.form) {
            form = std::make_unique<FormCalculator>();
            form->copyFrom(*context.form);
            own.form = form.get();
        }
        t->runPasses(own);
        if (own.cancelled())
            return;
        done[size_t(k)] = 1;
        progress.advance(t->progressWeight());
    });
    // The group's own records are written here only, in the order of the serial walk.
    bool whole = true;
    for (int k = 0; k < due.size(); ++k) {
        if (!done[size_t(k)]) {
            whole = false;
            continue;
        }
        rendered.append(due.at(k));
        markChildRendered(due.at(k));
    }
    return whole && !context.cancelled();
}
