/*
 * Turns a numeric class code into a new model object, an element tag or a default caption. Each of
 * these lookups starts at one constant table; creation then tries the creators registered at run
 * time, and whatever is still unanswered goes to the plug-in manager. A kind that relies on
 * registration has to be registered before it is first asked for, since a lookup neither waits nor
 * retries. The family tests read only the object's own class code and use neither table nor
 * registry.
 */
#include "model/ObjectFactory.h"

#include "model/BackgroundData.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/LrWorkingData.h"
#include "model/MaskGraphGroupData.h"
#include "model/OrvexProjectData.h"
#include "model/PictData.h"
#include "model/vPluginsManager.h"

#include <QHash>
#include <QReadWriteLock>

#include <algorithm>
#include <iterator>

namespace {

using Creator = GraphicsCreator;

// The three pointers are null independently, and each lookup falls back only for the one it needs.
// Document, for example, has a creator but no name: creation is served by its row, while typeName
// has to ask the plug-in manager.
struct TypeEntry
{
    quint32 code;
    const char *name;    // element tag; null: no entry in the type-name table
    const char *caption; // default caption; null: no entry in the caption table
    Creator create;      // null: made by a creator registered from the folder of its kind
};

// Creators of the kinds that live above this folder, registered at start-up by their own folders
// (see registerGraphicsCreator). Written before any reader runs, read from every thread after.
struct RegisteredCreators
{
    QReadWriteLock lock;
    QHash<quint32, GraphicsCreator> creators;
};

// The registry is built on the first call, so a registration that runs during static
// initialisation of another source file still finds it constructed.
RegisteredCreators &registeredCreators()
{
    static RegisteredCreators registry;
    return registry;
}

// One row per known code, sorted by code. Names of older versions stay here so that their files
// still read (some as the class of a newer kind).
const TypeEntry typeTable[] = {
    {ClassIds::Component, "Component", nullptr, nullptr},
    {ClassIds::Background, "Background", nullptr, makeGraphicsObject<BackgroundData>},
    {ClassIds::Paper, "Paper", nullptr, nullptr},
    {ClassIds::Document, nullptr, nullptr, makeGraphicsObject<DocumentData>},
    {ClassIds::Braid, "Braid", nullptr, nullptr},
    {ClassIds::Ribbon, "Ribbon", nullptr, nullptr},
    {ClassIds::Group, "GraphGroup", "Group", makeGraphicsObject<GraphicsGroupData>},
    {ClassIds::CurlMesh, "CurlMesh", "Curl", nullptr},
    {ClassIds::MaskGroup, "MaskGraphGroup", "Mask", makeGraphicsObject<MaskGraphGroupData>},
    {ClassIds::OrvexProject, "OrvexProject", "Project", makeGraphicsObject<OrvexProjectData>},
    {ClassIds::Project, "Project", "Project", nullptr},
    {ClassIds::PresetTemplate, "PresetTemplate", nullptr, nullptr},
    {ClassIds::Layer, "Layer", "Layer", nullptr},
    {ClassIds::WorkingLayer, "LrWorking", "Layer", makeGraphicsObject<LrWorkingData>},
    {ClassIds::SectionLayer, "LrSection", "Layer", makeGraphicsObject<LrSectionData>},
    {ClassIds::OrvexLayer, "OrvexLayer", "Layer", nullptr},
    {ClassIds::SourceLayer, "SourceLayer", "Layer", makeGraphicsObject<LrWorkingData>},
    {ClassIds::MaskedLayer, "MaskedLayer", "Layer", nullptr},
    {ClassIds::HiddenLayer, "HiddenLayer", "Layer", nullptr},
    {ClassIds::Pict, "Pict", "Picture", makeGraphicsObject<PictData>},
    {ClassIds::BigPict, "BigPict", "Picture", makeGraphicsObject<BigPictData>},
    {ClassIds::GraphFunc, "GraphFunc", nullptr, nullptr},
    {ClassIds::Segment, "Segment", nullptr, nullptr},
    {ClassIds::Path, "Path", nullptr, nullptr},
    {ClassIds::Row, "Row", nullptr, nullptr},
    {ClassIds::RowDescriptor, "RowDescriptor", nullptr, nullptr},
    {ClassIds::Stripe, "Stripe", nullptr, nullptr},
    {ClassIds::NodeXY, "NodeXY", nullptr, nullptr},
    {ClassIds::SplNode, "SplNode", nullptr, nullptr},
    {ClassIds::BzNode, "BzNode", nullptr, nullptr},
    {ClassIds::LinearTemplate, "LinearStrokesTmpl", "Linear", nullptr},
    {ClassIds::SigmoidTemplate, "SigmoidStrokesTmpl", "Sigmoid", nullptr},
    {ClassIds::CircleTemplate, "CircleStrokesTmpl", "Circle", nullptr},
    {ClassIds::RadialTemplate, "RadialStrokesTmpl", "Radial", nullptr},
    {ClassIds::SpiralTemplate, "SpiralStrokesTmpl", "Spiral", nullptr},
    {ClassIds::HalftoneTemplate, "HalftoneStrokesTmpl", "Halftone", nullptr},
    {ClassIds::OutlinesTemplate, "AutoWareFrameTemp", "Outlines", nullptr},
    {ClassIds::PeanoTemplate, "PeanoStrokesTmpl", "Peano", nullptr},
    {ClassIds::TracedAreaTemplate, "TracedAreaTmpl", "Trace", nullptr},
    {ClassIds::FreeCurveTemplate, "FreeCurveStrokesTmpl", "Drawings", nullptr},
    {ClassIds::Curve, "Curve", "Curve", nullptr},
    {ClassIds::BoundFunc, "BoundFunc", nullptr, nullptr},
    {ClassIds::Line, "Line", "Line", nullptr},
    {ClassIds::BSpline, "BSpline", "BSpline", nullptr},
    {ClassIds::Spline, "Spline", "Spline", nullptr},
    {ClassIds::Bezier, "Bezier", "Bezier", nullptr},
    {ClassIds::MeshRoundedRectMask, "MeshRoundedRectMask", nullptr, nullptr},
    {ClassIds::StrokesRenderData, "StrokesRenderData", nullptr, nullptr},
    {ClassIds::StrokesGroup, "StrokesGroup", "Strokes", nullptr},
    {ClassIds::FreeMesh, "FreeMesh", "Form", nullptr},
    {ClassIds::Gallery, "Gallery", nullptr, nullptr},
};

// Binary search, so a row placed out of order can make its own or other codes unfindable without
// any error. The result points into the constant table and stays valid for the whole run.
const TypeEntry *findEntry(quint32 code)
{
    const auto end = std::end(typeTable);
    const auto it = std::lower_bound(std::begin(typeTable), end, code,
                                     [](const TypeEntry &e, quint32 c) { return e.code < c; });
    // lower_bound stops at the first code not less than the one sought, which may be a larger code
    // or the end, hence both tests.
    return (it != end && it->code == code) ? it : nullptr;
}

} // namespace

vxGraphics createGraphicsObject(quint32 code)
{
    const TypeEntry *entry = findEntry(code);
    // A creator in the table wins, so registering one for such a code has no effect on creation. A
    // row without a creator is not a failure and goes on to the registry.
    if (entry && entry->create)
        return vxGraphics(entry->create());
    {
        RegisteredCreators &registry = registeredCreators();
        // The lock is held while the creator runs, so a creator must not register another: the
        // write lock would wait for this one forever. The enclosing block releases it before the
        // plug-in manager is asked.
        QReadLocker locker(&registry.lock);
        // value() gives a null pointer for an absent code, which then falls through to the
        // plug-ins.
        if (const GraphicsCreator create = registry.creators.value(code))
            return vxGraphics(create());
    }
    return vPluginsManager::instance()->createTemplate(code);
}

vxGraphics createGraphicsObjectForReading(quint32 code)
{
    // The ordinary path goes first, so the fallback is reached only when no real object could be
    // made.
    if (const vxGraphics made = createGraphicsObject(code))
        return made;
    return vPluginsManager::instance()->createObjectForCode(code);
}

bool isKnownTypeCode(quint32 code)
{
    // A row is enough, even one without a creator, so a known code may still yield no object.
    // Codes that only a plug-in answers are reported as unknown.
    if (findEntry(code))
        return true;
    RegisteredCreators &registry = registeredCreators();
    QReadLocker locker(&registry.lock);
    return registry.creators.contains(code);
}

void registerGraphicsCreator(quint32 code, GraphicsCreator create)
{
    RegisteredCreators &registry = registeredCreators();
    QWriteLocker locker(&registry.lock);
    registry.creators.insert(code, create);
}

QString typeName(quint32 code)
{
    const TypeEntry *entry = findEntry(code);
    if (entry && entry->name)
        return QString::fromLatin1(entry->name);
    return vPluginsManager::instance()->elementName(code);
}

QString typeNameOf(const vxGraphics &object)
{
    // A null handle is looked up as code 0 instead of being dereferenced.
    return typeName(object ? object->classId() : 0u);
}

QString defaultCaption(quint32 code)
{
    const TypeEntry *entry = findEntry(code);
    if (entry && entry->caption)
        return QString::fromLatin1(entry->caption);
    // Captions are not unique: Layer, LrWorking and LrSection all give "Layer", so a caption
    // cannot be turned back into a code.
    return vPluginsManager::instance()->templateName(code);
}

// Every bit of the mask must be set, not just one: with mask 0x30, code 0x70 passes and 0x10
// fails. A null handle belongs to no family.
static bool hasFamily(const vxGraphics &object, quint32 mask)
{
    return object && (object->classId() & mask) == mask;
}

bool isSection(const vxGraphics &object)
{
    return hasFamily(object, ClassIds::SectionFamily);
}

bool isTemplate(const vxGraphics &object)
{
    return hasFamily(object, ClassIds::TemplateFamily);
}

bool isStrokesGroup(const vxGraphics &object)
{
    return hasFamily(object, ClassIds::StrokesGroupFamily);
}

bool isFreeMesh(const vxGraphics &object)
{
    // Compares the whole code, so a related code that merely shares its bits does not match.
    return object && object->classId() == ClassIds::FreeMesh;
}
