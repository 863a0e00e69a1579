#include "templates/CustomTemplateData.h"

#include "curves/CurveData.h"
#include "curves/CurveSegments.h"
#include "model/DocumentGuard.h"
#include "model/ImageTextsAside.h"
#include "model/LogCategories.h"
#include "model/PluginInterfaces.h"
#include "model/vPluginsManager.h"
#include "strokes/FormCalculator.h"
#include "strokes/InvalidationLevels.h"
#include "strokes/PropertyIds.h"
#include "strokes/StrokesRenderContext.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QCoreApplication>
#include <QDomElement>
#include <QPainterPath>
#include <QThread>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// A plug-in runs in our process: whatever it throws stops at the call.
template <class F> bool guardedCall(F &&call)
{
    try {
        call();
        return true;
    } catch (...) {
        qCWarning(lcProject, "A template plug-in threw from a call; its answer is ignored.");
        return false;
    }
}

bool finitePath(const QPainterPath &path)
{
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            return false;
    }
    return true;
}

} // namespace

CustomTemplateData::CustomTemplateData()
{
    passMask = Invalidation::LinearFamilyPasses;
    invalidate(47);
    uplimit = 0;
    downlimit = 255;
    multiplier = 0.0283;
    base_width = 0.0283;
}

CustomTemplateData::~CustomTemplateData()
{
    if (templObject) {
        ICustomTemplateObject *object = templObject;
        templObject = nullptr;
        guardedCall([&] { object->release(); });
    }
}

void CustomTemplateData::bind(ICustomTemplatePlugin *plugin)
{
    plug = plugin;
    if (!plugin)
        return;
    // A template read on a reader thread would keep its QObject there, where no event loop
    // delivers the notifier's queued templateChanged.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        if (thread() != app->thread())
            moveToThread(app->thread());
    }
    guardedCall([&] { typeId = plugin->typeId(); });
    guardedCall([&] { templObject = plugin->createTemplateObject(); });
    if (templObject)
        guardedCall([&] { object_data = templObject->save(); });
    guardedCall([&] { caption = plugin->name(); });
    guardedCall([&] { iconPixmap = plugin->pixmap(); });
    QObject *notifier = nullptr;
    if (templObject)
        guardedCall([&] { notifier = templObject->notifier(); });
    if (notifier)
        connect(notifier, SIGNAL(templateChanged()), this, SLOT(_template_changed()));
}

vxGraphics CustomTemplateData::create(ICustomTemplatePlugin *plugin)
{
    auto *made = new CustomTemplateData;
    made->bind(plugin);
    return handle(made);
}

CustomTemplateData *CustomTemplateData::of(const vxGraphics &object)
{
    if (!object || !vPluginsManager::isPluginTemplateCode(object->classId()))
        return nullptr;
    return dynamic_cast<CustomTemplateData *>(object.data());
}

ICustomTemplateObject *CustomTemplateData::templateObject(const vxGraphics &object)
{
    const CustomTemplateData *t = of(object);
    return t ? t->templObject : nullptr;
}

GraphicsData *CustomTemplateData::newInstance() const
{
    // A copy (clone, undo snapshot, clipboard) is read into this instance next: it needs an
    // object of its own from the same plug-in, or the read would have nothing to load into.
    auto *made = new CustomTemplateData;
    made->bind(plug);
    return made;
}

void CustomTemplateData::writeXml(QDomElement &element, QDomDocument &document,
                                  XmlIoContext *context)
{
    StrokesTemplateData::writeXml(element, document, context);
    element.setAttribute(QStringLiteral("object_data"), object_data);
}

bool CustomTemplateData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!StrokesTemplateData::readXml(element, context))
        return false;
    object_data = element.attribute(QStringLiteral("object_data"));
    if (templObject)
        guardedCall([&] { templObject->load(object_data); });
    return true;
}

bool CustomTemplateData::update()
{
    const bool changed = StrokesTemplateData::update();
    bool pending = false;
    if (templObject)
        guardedCall([&] { pending = templObject->hasPendingChange(); });
    if (!pending)
        return changed;
    guardedCall([&] { templObject->acceptPendingChange(); });
    invalidate(47);
    return true;
}

QList<int> CustomTemplateData::propertyIds() const
{
    QList<int> ids = StrokesTemplateData::propertyIds();
    if (!is_clone_strokes)
        ids.append(int(PluginEditor));
    return ids;
}

QImage CustomTemplateData::renderPreview(const QSize &, const PaintContext &)
{
    return iconPixmap.toImage();
}

quint64 CustomTemplateData::parameterSignature() const
{
    // Wraps in 32 bits: every template of one plug-in shares the signature.
    return quint64(quint32(classId() * 100000000u));
}

void CustomTemplateData::generate(StrokesRenderContext &context)
{
    QRectF rect = template_rect;
    const FormCalculator *form = context.form;
    if (form && !form->rowEdges.isEmpty() && !form->columnEdges.isEmpty()) {
        auto side = [](const vxGraphics &edge) {
            return CurveSegments(FormCalculator::extendedEdge(edge)).segmentList();
        };
        rect = LinearStrokesTemplateData::rectFromSides(
            side(form->rowEdges.first()), side(form->rowEdges.last()),
            side(form->columnEdges.first()), side(form->columnEdges.last()));
    }
    generateFromPaths(rect);
}

void CustomTemplateData::generateFromPaths(const QRectF &rect)
{
    baseDirty = false;
    continuityDirty = true;
    thicknessDirty = true;
    colorDirty = true;
    template_rect = rect;

    QList<QPainterPath *> paths;
    if (templObject)
        guardedCall([&] { paths = templObject->generate(rect); });

    auto *target = source_curves.as<GraphicsGroupData>();
    if (target)
        target->clear();
    // Tens of thousands of paths make tens of megabytes of curves: each path and each curve is
    // dealt with whole while it is at hand (converted, measured for the extent, the path freed),
    // since a later walk over all of them finds none in the cache and costs more per curve the
    // more there are.
    QVector<vxGraphics> curves;
    ChildrenExtent extent;
    int elements = 0;
    bool truncated = false;
    for (QPainterPath *&path : paths) {
        const std::unique_ptr<QPainterPath> taken(std::exchange(path, nullptr));
        if (!taken || taken->isEmpty())
            continue;
        if (elements + taken->elementCount() > MaxPathElements) {
            truncated = true;
            continue;
        }
        if (!finitePath(*taken))
            continue;
        elements += taken->elementCount();
        const QPainterPath::Element first = taken->elementAt(0);
        const QPainterPath::Element last = taken->elementAt(taken->elementCount() - 1);
        const bool closed = std::abs(first.x - last.x) + std::abs(first.y - last.y) < 0.1;
        curves.clear();
        CurveData::fromPainterPath(*taken, curves, closed, Qt::red, QColor(0, 0, 0, 0), 1.0);
        if (target) {
            for (const vxGraphics &curve : qAsConst(curves)) {
                curve.as<CurveData>()->refresh();
                target->append(curve);
                extent.add(curve);
            }
        }
    }
    paths.clear();
    if (truncated)
        qCWarning(lcProject, "A template plug-in returned more than %d path elements; the rest "
                             "is dropped.", MaxPathElements);
    resetSourceCurves(extent);
    if (templObject)
        guardedCall([&] { object_data = templObject->save(); });
}

void CustomTemplateData::_template_changed()
{
    // The plug-in's editor changed what generate() returns. A running pass reads and clears the
    // flags raised here: it breaks off and stays out while they are raised, and the next pass
    // generates anew.
    DocumentGuard::Hold hold(DocumentGuard::Edit);
    invalidate(47);
}

// PluginPlaceholderTemplateData ------------------------------------------------------------------

PluginPlaceholderTemplateData::PluginPlaceholderTemplateData(quint32 typeId) : typeId(typeId)
{
    caption = QStringLiteral("undefined");
}

vxGraphics PluginPlaceholderTemplateData::create(quint32 typeId)
{
    return handle(new PluginPlaceholderTemplateData(typeId));
}

GraphicsData *PluginPlaceholderTemplateData::newInstance() const
{
    return new PluginPlaceholderTemplateData(typeId);
}

bool PluginPlaceholderTemplateData::readXml(const QDomElement &element, XmlIoContext *)
{
    kept = QDomDocument();
    kept.appendChild(kept.importNode(element, true));
    ImageTextsAside::putTextsBack(kept);
    caption = element.attribute(QStringLiteral("caption"), caption);
    return true;
}

void PluginPlaceholderTemplateData::writeXml(QDomElement &element, QDomDocument &document,
                                             XmlIoContext *)
{
    const QDomElement source = kept.documentElement();
    if (source.isNull()) {
        element.setAttribute(QStringLiteral("type"), typeId);
        return;
    }
    const QDomNamedNodeMap attributes = source.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        // Object numbers belong to the file being written, not to the one read.
        if (attribute.name() == QLatin1String("object_id") ||
            attribute.name() == QLatin1String("href_id"))
            continue;
        element.setAttribute(attribute.name(), attribute.value());
    }
    for (QDomNode child = source.firstChild(); !child.isNull(); child = child.nextSibling())
        element.appendChild(document.importNode(child, true));
}
