/*
 * Exchanges stroke templates under undo, either the whole set of each strokes group or single
 * templates for counterparts of another kind. Both commands hold the old and the new objects as
 * handles in maps keyed by object id, so once the new ones exist, redo and undo only move objects
 * in and out of their groups. Whole-set copies are made at the first redo, counterparts already in
 * the constructor through makeTemplateOfKind. The destructors pass all that was held to
 * releaseDetachedObjects.
 */
#include "project/TemplateCommands.h"

#include "canvas/vGLWidget.h"
#include "model/ClassFamilies.h"
#include "model/GraphicsGroupData.h"
#include "model/ObjectFactory.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QDomDocument>
#include <QDomElement>

#include <utility>

vxGraphics makeTemplateOfKind(const vxGraphics &old, quint32 kind)
{
    const StrokesTemplateData *from = StrokesTemplateData::fromHandle(old);
    // The result is null in two cases: `old` is no strokes template, or the factory's object for
    // `kind` is none.
    if (!from)
        return vxGraphics();
    const vxGraphics made = createGraphicsObject(kind);
    StrokesTemplateData *to = StrokesTemplateData::fromHandle(made);
    if (!to) {
        // Whatever the factory made for a kind that is no template holds itself alive otherwise.
        if (made)
            made->dispose();
        return vxGraphics();
    }
    QDomDocument scratch;
    // The element is never attached to the document; it only has to last until readXml below has
    // used it.
    QDomElement element = scratch.createElement(QStringLiteral("template"));
    XmlIoContext writeContext;
    writeContext.compressCurves = 0;
    writeContext.writeRendered = 0;
    writeContext.writePictures = 0;
    writeContext.writePreviewIcons = 0;
    writeContext.writeTemplateCurves = 1;
    old->writeXml(element, scratch, &writeContext);
    {
        XmlIoContext readContext;
        made->readXml(element, &readContext);
    }
    // The pictures are shared objects of the document: the new template points at the same ones.
    to->continuity_pict = from->continuity_pict;
    // The picture handles are set after readXml, so nothing read from the element can replace
    // them.
    to->thickness_pict = from->thickness_pict;
    to->dashes_pict = from->dashes_pict;
    to->basrelief_pict = from->basrelief_pict;
    to->markChanged();
    return made;
}

// commChangeTemplates ---------------------------------------------------------------------------

commChangeTemplates::commChangeTemplates(const QString &text, const QList<TGraphicsBase> &groups,
                                         const QList<TGraphicsBase> &templates,
                                         vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), templates(templates)
{
    // Entries that are no strokes group and repeats are dropped: A, A, B becomes A, B. Redo and
    // undo rely on this filter when they use the result of fromHandle without a test.
    for (const vxGraphics &group : groups) {
        const StrokesGroupData *g = StrokesGroupData::fromHandle(group);
        if (!g || this->groups.contains(group))
            continue;
        this->groups.append(group);
        // This snapshot is what undo puts back, so templates added to the group between
        // construction and the first redo would not return with it.
        saved.insert(group->ensureObjectId(), g->childList().toList());
    }
}

commChangeTemplates::~commChangeTemplates()
{
    // Everything is gathered into one list before the members are cleared. The command then has no
    // other hold on the objects when releaseDetachedObjects receives them.
    QVector<vxGraphics> held = templates.toVector();
    for (const QList<TGraphicsBase> &list : qAsConst(saved))
        held += list.toVector();
    for (const QVector<vxGraphics> &list : qAsConst(copies))
        held += list;
    held += groups.toVector();
    groups.clear();
    templates.clear();
    saved.clear();
    copies.clear();
    releaseDetachedObjects(std::move(held));
}

void commChangeTemplates::redoChange()
{
    for (const vxGraphics &group : qAsConst(groups)) {
        StrokesGroupData *g = StrokesGroupData::fromHandle(group);
        const quint32 key = group->ensureObjectId();
        g->removeAllTemplates();
        auto found = copies.find(key);
        // The test is for the group's key, not for a filled list, so an empty set of copies also
        // counts as made. Two groups and three templates give six clones at the first redo and
        // none later.
        if (found == copies.end()) {
            QVector<vxGraphics> made;
            made.reserve(templates.size());
            for (const vxGraphics &t : qAsConst(templates)) {
                // A template that cannot be cloned is left out, so a group may get fewer than were
                // listed.
                if (const vxGraphics copy = cloneObject(t))
                    made.append(copy);
            }
            found = copies.insert(key, made);
        }
        g->addTemplates(found.value(), false);
        g->invalidate(1);
    }
    vEnvironment *hub = vEnvironment::instance();
    emit hub->maskChanged();
    emit hub->startRender();
}

void commChangeTemplates::undoChange()
{
    for (const vxGraphics &group : qAsConst(groups)) {
        StrokesGroupData *g = StrokesGroupData::fromHandle(group);
        // The copies leave the group but stay in `copies`, ready for the next redo.
        g->removeAllTemplates();
        g->addTemplates(saved.value(group->ensureObjectId()).toVector(), false);
        g->invalidate(1);
    }
    vEnvironment *hub = vEnvironment::instance();
    emit hub->maskChanged();
    emit hub->startRender();
}

// commChangeTypeTemplates -----------------------------------------------------------------------

commChangeTypeTemplates::commChangeTypeTemplates(const QString &text,
                                                 const QList<TGraphicsBase> &templates,
                                                 quint32 kind, vGLWidget *canvas)
    : UndoCommandFrame(text, canvas), templates(templates)
{
    for (const vxGraphics &old : templates) {
        // Skipped templates get no entry in the maps, so redo and undo never touch them.
        if (!StrokesTemplateData::fromHandle(old) || old->classId() == kind)
            continue;
        const quint32 oldKey = old->ensureObjectId();
        if (replacementByOld.contains(oldKey))
            continue;
        const vxGraphics replacement = makeTemplateOfKind(old, kind);
        if (!replacement) {
            // One failure cancels the whole change. If the second of three templates fails, the
            // first replacement is disposed of below and the third is not tried.
            made = false;
            break;
        }
        GraphicsBaseData::setParent(replacement, parentOf(old));
        // The two maps mirror each other: every pair is entered in both, each time under the id of
        // the object to be replaced. swap depends on finding the counterpart this way.
        oldByReplacement.insert(replacement->ensureObjectId(), old);
        oldCaptions.insert(oldKey, old->caption);
        replacementByOld.insert(oldKey, replacement);
    }
    if (!made) {
        // The replacements made before the refusal belong to nobody.
        for (const vxGraphics &replacement : qAsConst(replacementByOld))
            replacement->dispose();
        // Emptied after disposal, so replacementCount() gives 0 and the destructor does not hand
        // on disposed objects.
        replacementByOld.clear();
        oldByReplacement.clear();
    }
}

commChangeTypeTemplates::~commChangeTypeTemplates()
{
    QVector<vxGraphics> held = templates.toVector();
    for (const vxGraphics &t : qAsConst(replacementByOld))
        held << t;
    // An old template that was replaced is in the list twice, once from `templates` and once from
    // here.
    for (const vxGraphics &t : qAsConst(oldByReplacement))
        held << t;
    templates.clear();
    replacementByOld.clear();
    oldByReplacement.clear();
    releaseDetachedObjects(std::move(held));
}

// Swaps every object of `order` (values, in the map's order of keys) for its counterpart in
// `toByFrom`, in its parent and in the selection.
void commChangeTypeTemplates::swap(const QMap<quint32, vxGraphics> &toByFrom,
                                   const QMap<quint32, vxGraphics> &order, bool back)
{
    // A copy, taken before any template is replaced and edited alongside the swaps.
    QList<TGraphicsBase> selection;
    if (const GraphicsGroupData *group = groupOf(canvas->selectionGroup(false)))
        selection = group->childList().toList();
    vEnvironment *hub = vEnvironment::instance();
    for (const vxGraphics &from : order) {
        const vxGraphics to = toByFrom.value(from->ensureObjectId());
        const vxGraphics parent = parentOf(from);
        if (StrokesGroupData *g = StrokesGroupData::fromHandle(parent)) {
            g->replaceTemplate(to, from);
            // `to` is the old template here, and its id is the key the constructor used. The
            // caption is set after replaceTemplate because taking a template in resets it.
            if (back && to)
                to->caption = oldCaptions.value(to->ensureObjectId());
        } else if (to) {
            // A template out of any group: the counterpart takes its parent all the same, so a
            // later swap back finds where it belongs.
            GraphicsBaseData::setParent(to, parent);
        }
        const int at = selection.indexOf(from);
        if (at >= 0 && to) {
            // The counterpart goes to the end of the selection: with A replaced by D, the list A,
            // B, C becomes B, C, D.
            selection.removeAt(at);
            selection.append(to);
        }
        emit hub->changedTemplate(from, to);
    }
    // The selection is rebuilt from the edited list, so no replaced object stays selected.
    canvas->unselectAll(false);
    canvas->selectObjects(selection, true);
    emit hub->startRender();
}

void commChangeTypeTemplates::redoChange()
{
    // Old templates in the order of their replacements' serials.
    QMap<quint32, vxGraphics> order;
    for (auto it = oldByReplacement.cbegin(); it != oldByReplacement.cend(); ++it)
        order.insert(it.key(), it.value());
    swap(replacementByOld, order, false);
}

void commChangeTypeTemplates::undoChange()
{
    // Runs in the order of the old templates' ids, which need not mirror the redo. If old 7 and 3
    // were replaced by 20 and 21, redo handles 7 then 3, and undo handles 21 then 20. Each
    // exchange concerns one pair only, so the order does not decide which object goes where.
    QMap<quint32, vxGraphics> order;
    for (auto it = replacementByOld.cbegin(); it != replacementByOld.cend(); ++it)
        order.insert(it.key(), it.value());
    swap(oldByReplacement, order, true);
}
