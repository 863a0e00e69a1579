/*
 * Stands between the QML editors of one property group and the selected templates. setControls
 * files the templates under control codes; the getters answer for a code from its first template
 * or that template's parent, while the setters address all templates of the code. Numeric writes
 * go straight into templates of the default strokes and leave as hub signals for the others; flags
 * and variants are written directly, and a change of template kind replaces the objects
 * themselves. Hub signals about commands and model changes come back as valuesChanged, on which
 * the editors can read again.
 */
#include "qmlbridge/vDataProvider.h"

#include "canvas/vGLWidget.h"
#include "model/ClassFamilies.h"
#include "model/DocumentGuard.h"
#include "model/GraphicsBaseData.h"
#include "model/ObjectFactory.h"
#include "model/XmlIoContext.h"
#include "model/vEnvironment.h"
#include "project/TemplateCommands.h"
#include "project/UndoCommands.h"
#include "project/vProjectHandler.h"
#include "strokes/StrokesGroupData.h"
#include "strokes/StrokesTemplateData.h"

#include <QDomDocument>
#include <QGuiApplication>
#include <QPoint>
#include <QSet>
#include <QSettings>
#include <QtQml>

#include <cmath>

namespace {

// One value for all providers in the process. Setting it emits nothing; viewModeChanged is only
// passed on from the hub.
int viewMode = 0;

qint64 codeOf(const QVariant &code)
{
    // A variant that holds no number converts to 0, so an undefined code from QML looks up key 0.
    return code.toLongLong();
}

// Editor limits from the organisation-wide store, read at every call: the preferences write them.
// A value that is not a number reads as 0; an infinite or NaN one as the default.
double editorLimit(const char *key, const char *fallback)
{
    QSettings store(QStringLiteral("tessarin_config"), QString());
    // Read as text in the C locale: "1.5" gives 1.5, while "1,5" does not parse and gives 0.
    const double value =
        store.value(QLatin1String(key), QLatin1String(fallback)).toString().toDouble();
    if (!std::isfinite(value))
        return QString::fromLatin1(fallback).toDouble();
    return value;
}

// Answers the ids that are editor limits and not values of an object. On false, out is left
// untouched and the caller has to ask the object.
bool boundFromSettings(uint id, double &out)
{
    switch (id) {
    case vDataProvider::ThicknessMinValue:
        out = 0.0;
        return true;
    case vDataProvider::IntervalMinValue:
        out = editorLimit("intervalMin", "0.1");
        return true;
    case vDataProvider::ThicknessMaxValue:
        out = editorLimit("thicknessMax", "2");
        return true;
    case vDataProvider::IntervalMaxValue:
        out = editorLimit("intervalMax", "2");
        return true;
    case vDataProvider::TerminalNodesMax: {
        // The style editor's knob spans 0 to this bound: an empty or reversed span would leave
        // it nowhere to go, so a bound that is not above 0 is the default.
        const double bound = editorLimit("termNodesMax", "5");
        // A stored 8 stays 8; a stored 0 or -3 becomes 5.
        out = bound > 0.0 ? bound : 5.0;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

vDataProvider::vDataProvider(int groupCode, QObject *parent) : QObject(parent), controlId(groupCode)
{
    // The QML type is registered with the first provider built, and the flag keeps later ones from
    // repeating it. A plain bool is enough because providers live on the GUI thread.
    static bool registered = false;
    if (!registered) {
        registered = true;
        qmlRegisterType<vDataProvider>("com.solvenar.DataProvider", 1, 0, "DataProvider");
    }
    vEnvironment *hub = vEnvironment::instance();
    connect(hub, &vEnvironment::viewModeChanged, this, &vDataProvider::viewModeChanged);
    connect(hub, &vEnvironment::unselectAllPreview, this, &vDataProvider::unselectAllPreview);
    // An undo, a redo or an edit made elsewhere changes the values the editors show.
    connect(hub, &vEnvironment::commandExecuted, this, &vDataProvider::valuesChanged);
    connect(hub, &vEnvironment::modelChanged, this, &vDataProvider::valuesChanged);
}

vDataProvider::~vDataProvider() = default;

void vDataProvider::setControlViewMode(int mode)
{
    viewMode = mode;
}

void vDataProvider::setControls(const ObjectsByCode &objects)
{
    objectsByCode = objects;
    // Ascending, so that the pages keep their order from one refill to the next.
    controlCodes = objects.uniqueKeys();
    // The cached ids came from the previous templates, so they must go before dataChanged lets QML
    // ask again. The selection signal comes last and names the smallest code, which by then can be
    // looked up.
    propertyIdCache.clear();
    emit dataChanged();
    if (!controlCodes.isEmpty())
        emit propertiesControlSelected(QVariant(controlCodes.first()));
}

bool vDataProvider::swapTemplate(const vxGraphics &oldTemplate, const vxGraphics &newTemplate)
{
    bool swapped = false;
    // A copy of the keys, because the loop removes from and inserts into the map it walks.
    const QList<qint64> keys = objectsByCode.uniqueKeys();
    for (qint64 code : keys) {
        if (!objectsByCode.contains(code, oldTemplate))
            continue;
        // The removal drops every entry of the old template under this code. The new one becomes
        // the latest insertion, and so the one that the getters read for the code.
        objectsByCode.remove(code, oldTemplate);
        objectsByCode.insert(code, newTemplate);
        // The preview mark moves to the new template, so that the swap does not change what is
        // marked. Either handle may be null, and then there is nothing to carry over.
        if (newTemplate && oldTemplate) {
            newTemplate->setBoolProperty(SelectedPreview,
                                         oldTemplate->boolProperty(SelectedPreview, false));
        }
        swapped = true;
    }
    if (swapped)
        emit dataChanged();
    return swapped;
}

int vDataProvider::getPagesCount() const
{
    // Until QML sets a page size there are no pages; the test also keeps the division below from a
    // zero divisor.
    if (pageSize <= 0)
        return 0;
    // Rounds up, so a partly filled last page counts: 7 codes at 3 a page give (7 + 2) / 3 = 3
    // pages.
    return (controlCodes.size() + pageSize - 1) / pageSize;
}

void vDataProvider::setPageSize(int size)
{
    pageSize = size;
    emit pageSizeChanged();
}

QString vDataProvider::getPageState() const
{
    switch (controlId) {
    case ContinuityControl:
        return QStringLiteral("CONTINUITY");
    case ThicknessControl:
        return QStringLiteral("THICKNESS");
    case StyleControl:
        return QStringLiteral("STYLE");
    case ColorControl:
        return QStringLiteral("COLOR");
    case DashesControl:
        return QStringLiteral("DASHES");
    case BasreliefControl:
        return QStringLiteral("BASRELIEF");
    case PropertiesControl:
        return QStringLiteral("PROPERTIES");
    case MaskControl:
        return QStringLiteral("MASK");
    default:
        return QString();
    }
}

QString vDataProvider::getTitle()
{
    const QString state = getPageState();
    return state.isEmpty() ? QStringLiteral("undefined") : state;
}

QVariant vDataProvider::controlCodeAt(int index)
{
    if (index < 0 || index >= controlCodes.size())
        return QVariant();
    return QVariant(controlCodes.at(index));
}

// The first template speaks for its whole code, so the ids hold for the others only as far as they
// are alike. The result is cached until setControls or a change of kind drops it; a code without a
// template is not cached and is looked up again next time.
QList<uint> vDataProvider::propertyIds(qint64 code)
{
    const auto cached = propertyIdCache.constFind(code);
    if (cached != propertyIdCache.constEnd())
        return *cached;
    const auto first = objectsByCode.constFind(code);
    if (first == objectsByCode.constEnd() || !first.value())
        return {};
    QList<uint> ids;
    const QList<int> all = static_cast<GraphicsBaseData *>(first.value().data())->propertyIds();
    for (int id : all) {
        // Only ids with this bit set reach QML; the rest of the object's list is left out, so an
        // index here is not an index into that list.
        if (uint(id) & 0x1000000u)
            ids.append(uint(id));
    }
    propertyIdCache.insert(code, ids);
    return ids;
}

int vDataProvider::getPropertiesCount(QVariant control_code)
{
    return propertyIds(codeOf(control_code)).size();
}

// 0 stands for an index out of range as well as for an unknown code.
uint vDataProvider::getPropertyId(QVariant control_code, int index)
{
    const QList<uint> ids = propertyIds(codeOf(control_code));
    return (index >= 0 && index < ids.size()) ? ids.at(index) : 0u;
}

int vDataProvider::getControlViewMode()
{
    return viewMode;
}

void vDataProvider::notifyValuesChanged()
{
    emit valuesChanged();
}

void vDataProvider::notifyPropertiesControlSelected(QVariant control_code)
{
    emit propertiesControlSelected(control_code);
}

// 0 means that the code has no template. The object is not filed in the registry here, so
// objectById finds it only if registerObject has been called for it.
int vDataProvider::getObjectId(QVariant control_code)
{
    const auto first = objectsByCode.constFind(codeOf(control_code));
    if (first == objectsByCode.constEnd() || !first.value())
        return 0;
    return int(first.value()->ensureObjectId());
}

// Reading ---------------------------------------------------------------------------------------

double vDataProvider::getDoubleValue(QVariant control_code, uint prop_id)
{
    // Limits belong to no template, so they are answered before the lookup, even for a code that
    // holds nothing.
    double bound = 0.0;
    if (boundFromSettings(prop_id, bound))
        return bound;
    const auto first = objectsByCode.constFind(codeOf(control_code));
    if (first == objectsByCode.constEnd() || !first.value())
        return 0.0;
    return first.value()->doubleProperty(prop_id, 0.0);
}

int vDataProvider::getIntValue(QVariant control_code, uint prop_id)
{
    const auto first = objectsByCode.constFind(codeOf(control_code));
    if (first == objectsByCode.constEnd() || !first.value())
        return 0;
    vxGraphics asked = first.value();
    // These two values are read from the template's parent, not from the template; without a
    // parent the answer is 0.
    if (prop_id == MaskOpacity || prop_id == MaskTolerance)
        asked = parentOf(asked);
    return asked ? asked->intProperty(prop_id, 0) : 0;
}

bool vDataProvider::getBoolValue(QVariant control_code, uint prop_id)
{
    const auto first = objectsByCode.constFind(codeOf(control_code));
    if (first == objectsByCode.constEnd() || !first.value())
        return false;
    vxGraphics asked = first.value();
    // As in getIntValue, the mask flags are read from the parent, and a template without one reads
    // as false.
    if (prop_id == MaskOn || prop_id == MaskIsTrnsparent)
        asked = parentOf(asked);
    return asked ? asked->boolProperty(prop_id, false) : false;
}

QVariant vDataProvider::getVariantValue(QVariant control_code, uint prop_id)
{
    const auto first = objectsByCode.constFind(codeOf(control_code));
    // An unknown code gives the number 0, whereas a template that lacks the property gives an
    // empty string.
    if (first == objectsByCode.constEnd() || !first.value())
        return QVariant(0);
    // The kind is the object's class id and not a stored property; setVariantValue takes the same
    // number to change it.
    if (prop_id == TemplateType)
        return QVariant(uint(first.value()->classId()));
    return first.value()->property(prop_id, QVariant(QString()));
}

// Writing ---------------------------------------------------------------------------------------

QList<TGraphicsBase> vDataProvider::distinctParents(const QList<TGraphicsBase> &templates)
{
    QList<TGraphicsBase> parents;
    for (const vxGraphics &t : templates) {
        const vxGraphics parent = parentOf(t);
        // The linear search keeps the order of first mention: templates A, B, C with parents G, G,
        // H give G, H. A template without a parent adds nothing.
        if (parent && !parents.contains(parent))
            parents.append(parent);
    }
    return parents;
}

// Splits the objects in two: those whose parent is the default strokes get the value here, and the
// rest are returned for a hub request. Without default strokes all of them are returned. Removal
// works on the copy, so the loop over the original list is not disturbed.
template <class Write>
QList<TGraphicsBase> vDataProvider::writeDefaultStrokes(const QList<TGraphicsBase> &objects,
                                                        Write write)
{
    QList<TGraphicsBase> working = objects;
    const vxGraphics defaults = vEnvironment::instance()->defaultStrokes();
    if (!defaults)
        return working;
    for (const vxGraphics &object : objects) {
        if (object && parentOf(object) == defaults) {
            write(object);
            working.removeOne(object);
        }
    }
    return working;
}

void vDataProvider::setDoubleValue(QVariant control_code, uint prop_id, double v)
{
    const qint64 code = codeOf(control_code);
    const QList<TGraphicsBase> working =
        writeDefaultStrokes(objectsByCode.values(code), [&](const vxGraphics &object) {
            object->setDoubleProperty(prop_id, v);
        });
    // When all templates belonged to the default strokes, the list is empty and no request leaves.
    if (!working.isEmpty())
        emit vEnvironment::instance()->changePropertyDoubleRequest(code, prop_id, v, working);
}

void vDataProvider::setIntValue(QVariant control_code, uint prop_id, int value)
{
    const qint64 code = codeOf(control_code);
    QList<TGraphicsBase> working =
        writeDefaultStrokes(objectsByCode.values(code), [&](const vxGraphics &object) {
            object->setIntProperty(prop_id, value);
        });
    if (working.isEmpty())
        return;
    vEnvironment *hub = vEnvironment::instance();
    switch (prop_id) {
    case ConvolutionType:
    case OutlinesType:
        emit hub->updateUIRequest();
        emit hub->changePropertyIntRequest(code, prop_id, value, working);
        break;
    case MaskOpacity:
    case MaskTolerance:
        // getIntValue reads both mask values from the parent, so the parents have to join the
        // targets; otherwise the editor would go on showing the old value.
        working += distinctParents(working);
        emit hub->changePropertyIntRequest(code, prop_id, value, working);
        // Set ahead of the two signals, so that receivers called directly already find the full
        // render pending.
        hub->setRenderAllPending(true);
        emit hub->maskChanged();
        emit hub->updateWorkspace();
        break;
    default:
        emit hub->changePropertyIntRequest(code, prop_id, value, working);
        break;
    }
}

void vDataProvider::setBoolValue(QVariant control_code, uint prop_id, bool value)
{
    const QList<TGraphicsBase> objects = objectsByCode.values(codeOf(control_code));
    vEnvironment *hub = vEnvironment::instance();
    switch (prop_id) {
    case SelectedPreview: {
        // Returns early when nothing would change, before the other previews are cleared. An empty
        // list counts as equal, a null entry does not.
        bool allEqual = true;
        for (const vxGraphics &object : objects)
            allEqual = allEqual && object && object->boolProperty(SelectedPreview, false) == value;
        if (allEqual)
            return;
        // Shift alone extends the preview selection. No modifier, or Shift together with another
        // one, clears it first.
        if (QGuiApplication::keyboardModifiers() != Qt::ShiftModifier)
            emit hub->unselectAllPreview();
        for (const vxGraphics &object : objects) {
            // Compared afresh, since receivers of unselectAllPreview may have changed the flags
            // after the first test.
            if (object && object->boolProperty(SelectedPreview, false) != value)
                object->setBoolProperty(SelectedPreview, value);
        }
        emit hub->updateWorkspace();
        break;
    }
    case MaskIsTrnsparent:
    case MaskOn: {
        const QList<TGraphicsBase> targets = objects + distinctParents(objects);
        for (const vxGraphics &object : targets) {
            if (object)
                object->setBoolProperty(MaskIsTrnsparent, value);
        }
        hub->setRenderAllPending(true);
        emit hub->maskChanged();
        emit hub->updateWorkspace();
        break;
    }
    // Other flags go straight into the objects, and no hub signal is sent from here.
    default:
        for (const vxGraphics &object : objects) {
            if (object)
                object->setBoolProperty(prop_id, value);
        }
        break;
    }
}

void vDataProvider::setVariantValue(QVariant control_code, uint prop_id, QVariant value)
{
    // The kind cannot be written as a property, because it means replacing the object. A value
    // that is not a number arrives as kind 0.
    if (prop_id == TemplateType) {
        changeTemplateKind(codeOf(control_code), value.toUInt());
        return;
    }
    const QList<TGraphicsBase> objects = objectsByCode.values(codeOf(control_code));
    for (const vxGraphics &object : objects) {
        if (object)
            object->setProperty(prop_id, value);
    }
}

// The counterpart is editFinished, which announces the end of the edit and only then asks for
// rendering to start.
void vDataProvider::editStarted()
{
    emit vEnvironment::instance()->breakRender();
}

void vDataProvider::editFinished()
{
    vEnvironment *hub = vEnvironment::instance();
    emit hub->editPropertiesFinished();
    emit hub->startRender();
}

void vDataProvider::beginStep(uint first_prop_id)
{
    // Steps do not nest: a second begin is ignored, its property id included, and the first
    // endStep closes the step.
    if (stepCanvas)
        return;
    vProjectHandler *handler = vProjectHandler::instance();
    // The canvas is remembered so that endStep closes the step where it was opened, even if the
    // handler has another canvas by then. If the widget is deleted meanwhile, the pointer turns
    // null by itself.
    stepCanvas = handler ? handler->canvas() : nullptr;
    beginPropertyEdits(stepCanvas, first_prop_id);
}

void vDataProvider::endStep()
{
    endPropertyEdits(stepCanvas);
    stepCanvas = nullptr;
}

void vDataProvider::editEnterPressed()
{
    emit vEnvironment::instance()->hotStartRender(false);
}

void vDataProvider::changeColors(QVariant control_code, int panel, int x, int y)
{
    // All templates of the code go out in the request, those of the default strokes included,
    // unlike in the numeric setters.
    emit vEnvironment::instance()->changeColorsRequest(objectsByCode.values(codeOf(control_code)),
                                                       panel, QPoint(x, y));
}

void vDataProvider::requestUnselectAllPreview()
{
    emit vEnvironment::instance()->unselectAllPreview();
}

// Template kind change --------------------------------------------------------------------------

namespace {

// Whether the factory makes a strokes template for the kind; the object made to find out is
// released at once.
bool factoryMakesTemplate(quint32 kind)
{
    const vxGraphics probe = createGraphicsObject(kind);
    return StrokesTemplateData::fromHandle(probe) != nullptr;
}

} // namespace

// Works in stages: pick the templates whose kind really changes, have their groups stored for
// undo, then exchange them one by one. The two closing signals are sent even when nothing was
// replaced.
void vDataProvider::changeTemplateKind(qint64 code, quint32 kind)
{
    const QList<TGraphicsBase> all = objectsByCode.values(code);
    QList<TGraphicsBase> templates;
    for (const vxGraphics &t : all) {
        // Nulls and repeats are dropped, so that no template is replaced twice.
        if (t && !templates.contains(t))
            templates.append(t);
    }
    QList<TGraphicsBase> replaced;
    // The kind comes from the caller, and the factory decides whether it is usable: if it makes no
    // strokes template for it, nothing is replaced.
    if (factoryMakesTemplate(kind)) {
        for (const vxGraphics &t : qAsConst(templates)) {
            // A template already of this kind stays as it is. The check for a strokes group as
            // parent is what lets the loop below use the group without another test.
            if (t->classId() != kind && StrokesGroupData::fromHandle(parentOf(t)))
                replaced.append(t);
        }
    }
    vEnvironment *hub = vEnvironment::instance();
    // A change that replaces nothing leaves no undo entry and no modified mark.
    if (!replaced.isEmpty()) {
        // The receiver snapshots the groups now, before any template is replaced.
        emit hub->storeUndoData(QStringLiteral("change template"), 0, distinctParents(replaced));
        objectsByCode.remove(code);
        // A multimap lists the latest insertion first, so the unchanged templates go back in
        // reverse: for A, B, C the order of insertion is C, B, A, and reading gives A, B, C again.
        for (auto it = templates.crbegin(); it != templates.crend(); ++it) {
            if (!replaced.contains(*it))
                objectsByCode.insert(code, *it);
        }
        for (const vxGraphics &old : qAsConst(replaced)) {
            // Made before the guard is taken, so the hold covers only the exchange in the group
            // and the marks on the new template. The block ends the hold before the signal below,
            // whose receivers therefore do not run under it.
            const vxGraphics made = makeTemplateOfKind(old, kind);
            const vxGraphics group = parentOf(old);
            {
                // The render thread walks the group's children.
                DocumentGuard::Hold hold(DocumentGuard::Edit);
                StrokesGroupData::fromHandle(group)->replaceTemplate(made, old);
                made->caption.clear();
                made->markChanged();
            }
            // Inserted after the unchanged ones, so the new template comes to the front: A, B, C
            // with B replaced reads as new, A, C, and the getters then answer from the new one.
            objectsByCode.insert(code, made);
            GraphicsData::setSelected(made, GraphicsData::isSelected(old));
            // Sent once the new template is in its group and has taken over the selected state.
            // Only the given code has been refiled here; the signal carries the old and new
            // handles, the pair that swapTemplate takes.
            emit hub->changedTemplate(old, made);
        }
        // The new kind may have other parameters; without this, getPropertiesCount and
        // getPropertyId would go on answering for the old one.
        propertyIdCache.remove(code);
    }
    emit templatesChanged();
    emit hub->itemsAdded();
}
