/*
 * Keeps a section layer's pictures, flags and mask curves, and carries them through XML, the
 * binary stream, the update phases, hit tests and disposal. The base class handles the group's
 * children; the pictures and curves lie outside that list, so the overrides here repeat each step
 * for those that need it. A lookup for a picture climbs the parent links until a section has one
 * or the document is reached. The static functions take a plain handle and do nothing, or report
 * nothing, when it is no section.
 */
#include "model/LrSectionData.h"

#include "model/ClassFamilies.h"
#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/ObjStreamReader.h"
#include "model/ObjectFactory.h"
#include "model/PictData.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"

#include <QDomDocument>
#include <QDomElement>

namespace {

// Null for a handle that is no section; the static accessors below rely on testing this result.
LrSectionData *sectionOf(const vxGraphics &object)
{
    return familyMember<LrSectionData>(object, ClassIds::SectionFamily);
}

QString sectionFlagText(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

bool readFlag(const QDomElement &element, const QString &name)
{
    // A missing attribute and one that is no number both read as false.
    return element.attribute(name, QStringLiteral("0")).toInt() != 0;
}

// Holds the new handle before the old one goes: the old picture may be the only owner of the new.
void replacePicture(vxGraphics &slot, const vxGraphics &picture, LrSectionData *section)
{
    const vxGraphics old = slot;
    // The slot is filled before the parent link is set, and a null picture simply empties it.
    slot = picture;
    if (picture)
        GraphicsBaseData::setParent(picture, vxGraphics(section));
    section->markChanged();
}

} // namespace

LrSectionData::LrSectionData() = default;
LrSectionData::~LrSectionData() = default;

vxGraphics LrSectionData::create()
{
    return vxGraphics(new LrSectionData);
}

vxGraphics LrSectionData::create(const QString &caption)
{
    vxGraphics section(new LrSectionData);
    section->caption = caption;
    section->markChanged();
    return section;
}

void LrSectionData::writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context)
{
    LrWorkingData::writeXml(element, document, context);
    element.setAttribute(QStringLiteral("dpi"), dpi);
    element.setAttribute(QStringLiteral("is_transparent"), sectionFlagText(is_transparent));
    element.setAttribute(QStringLiteral("fusion_of_templates"),
                         sectionFlagText(fusion_of_templates));
    // Without a context the picture is written; a context can leave it out. The processed picture
    // is never written here, so a section read back samples its source until one is set again.
    if (sourcePicture && (!context || context->writePictures)) {
        QDomElement picture;
        writeObjectReference(sourcePicture, picture, QStringLiteral("SourcePict"), document,
                             context, true);
        element.appendChild(picture);
    }
    // The mask curves drawn on a section are part of the document; without this element a saved
    // project would come back without them.
    if (hasCurves()) {
        QDomElement mask = document.createElement(QStringLiteral("VectorMask"));
        element.appendChild(mask);
        writeCurvesXml(mask, document, context);
    }
}

bool LrSectionData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!LrWorkingData::readXml(element, context))
        return false;
    // Read before the picture, because 0 is what lets the picture's own resolution step in below.
    // A value other than 0 in the file wins over the picture's.
    dpi = element.attribute(QStringLiteral("dpi"), QStringLiteral("0")).toDouble();
    is_transparent = readFlag(element, QStringLiteral("is_transparent"));
    fusion_of_templates = readFlag(element, QStringLiteral("fusion_of_templates"));

    const QDomElement pictureElement = element.firstChildElement(QStringLiteral("SourcePict"));
    if (!pictureElement.isNull()) {
        const vxGraphics picture = readGraphicsObject(pictureElement, context);
        // Something else under SourcePict fails the whole read, with the base data and the flags
        // already taken over.
        if (!isPicture(picture))
            return false;
        if (dpi == 0.0)
            dpi = PictData::dpi(picture);
        setSourcePict(vxGraphics(this), picture);
    }

    const QDomElement mask = element.firstChildElement(QStringLiteral("VectorMask"));
    // An element without a mask empties the list, so reading into a section that had curves leaves
    // none of the old ones.
    if (mask.isNull())
        maskCurves.clear();
    else
        readCurvesXml(mask, context, vxGraphics(this));
    return true;
}

double LrSectionData::doubleProperty(quint32 id, double defaultValue) const
{
    if (id != DpiPropertyId)
        return LrWorkingData::doubleProperty(id, defaultValue);
    // The inherited picture is asked, so a section without its own reports the resolution of the
    // one around it or of the document. The default value plays no part for this id.
    dpi = PictData::dpi(sourcePict(true));
    return dpi;
}

bool LrSectionData::update()
{
    const bool children = LrWorkingData::update();
    if (!sourcePicture)
        return children;
    // The picture is updated after the children, and its state is looked at afterwards, so that a
    // change in the picture alone also reports the section as changed.
    updateObject(sourcePicture);
    return children || sourcePicture->updateState == UpdateUpdated;
}

// The own picture is not a child, so the group's phases would leave it in the state of phase 1
// for good, and every later pass would find the section changed.
void LrSectionData::postUpdate()
{
    LrWorkingData::postUpdate();
    postUpdateObject(sourcePicture);
}

void LrSectionData::endUpdate()
{
    LrWorkingData::endUpdate();
    endUpdateObject(sourcePicture);
}

// Mask curves hold the section as their parent too; without letting go of them a section with a
// mask would never be released.
void LrSectionData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    LrWorkingData::forEachOwned(visit);
    // Handles are passed on even when empty, so the visitor has to accept null.
    visit(sourcePicture);
    visit(processedPicture);
    for (const vxGraphics &curve : maskCurves)
        visit(curve);
}

void LrSectionData::dispose()
{
    // A picture outlives the section wherever something else holds it (a nested section, an
    // undo step, a panel): its parent link must not keep the taken-apart section alive.
    for (const vxGraphics &picture : {sourcePicture, processedPicture}) {
        // Only links that point here are cut: a picture that another section has taken over in the
        // meantime keeps its new parent.
        if (picture && picture.as<GraphicsBaseData>()->parent().data() == this)
            GraphicsBaseData::setParent(picture, vxGraphics());
    }
    sourcePicture.reset();
    processedPicture.reset();
    for (const vxGraphics &curve : qAsConst(maskCurves)) {
        if (curve)
            curve->dispose();
    }
    LrWorkingData::dispose();
}

bool LrSectionData::readStream(ObjStreamReader &reader)
{
    if (!LrWorkingData::readStream(reader))
        return false;
    vxGraphics picture;
    if (!reader.readOptionalObject(picture))
        return false;
    if (picture && !isPicture(picture))
        return false;
    // Fields of the older product that nothing here uses.
    qint32 unusedInt = 0;
    quint8 unusedByte = 0;
    for (int i = 0; i < 2; ++i) {
        // These values are read only to move the stream on. Dropping one, or changing the order,
        // would make whatever is read next start at the wrong place.
        if (!reader.readInt(unusedInt))
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (!reader.readByte(unusedByte))
            return false;
    }
    // Members are set only after the last read has succeeded, so a stream that breaks off leaves
    // the section's picture and resolution as they were.
    sourcePicture = picture;
    dpi = PictData::dpi(picture);
    if (picture)
        setParent(picture, vxGraphics(this));
    return true;
}

QRectF LrSectionData::boundingRect() const
{
    const QRectF rect = LrWorkingData::boundingRect();
    // A base rectangle without area counts as none, and the picture's takes its place.
    if (rect.width() > 0 && rect.height() > 0)
        return rect;
    if (sourcePicture)
        return sourcePicture.as<GraphicsBaseData>()->boundingRect();
    return QRectF(0, 0, 0, 0);
}

bool LrSectionData::hitTest(const QPointF &point, HitRecord &record)
{
    // The group's own test comes first, so the picture is hit only where nothing in the group was.
    if (LrWorkingData::hitTest(point, record))
        return true;
    if (!sourcePicture || !sourcePicture->visible || sourcePicture->isLocked())
        return false;
    auto *picture = sourcePicture.as<GraphicsBaseData>();
    bool invertible = false;
    // The point is brought into the picture's coordinates by the inverse of its transform. A
    // transform that flattens the picture has no inverse, and such a picture cannot be hit.
    const QTransform inverse = picture->transform().inverted(&invertible);
    if (!invertible)
        return false;
    return picture->hitTest(inverse.map(point), record);
}

void LrSectionData::setTransform(const QTransform &transform)
{
    LrWorkingData::setTransform(transform);
    if (!sourcePicture)
        return;
    auto *picture = sourcePicture.as<GraphicsBaseData>();
    // Qt applies the left factor first: a picture shifted by 10 in a section scaled by 2 has its
    // origin at 20, not at 10.
    picture->changeTransform(picture->transform() * transform);
    // The picture is baked into a page-sized one so that it samples at its new place. Without an
    // installed document it keeps its transform.
    const vCanvasLink *link = vEnvironment::instance()->canvasLink();
    const vxGraphics document = link ? link->document() : vxGraphics();
    const vxGraphics baked = DocumentData::pictureOnPage(document, sourcePicture);
    if (baked)
        setSourcePict(vxGraphics(this), baked);
}

vxGraphics LrSectionData::sourcePict(bool inherit) const
{
    if (sourcePicture || !inherit)
        return sourcePicture;
    // Each call climbs one parent. With A around B around C and a picture in A alone, C asks B, B
    // asks A and A answers. A parent that is neither section nor document ends the climb with
    // null.
    const vxGraphics &up = parentHandle;
    if (const LrSectionData *section = sectionOf(up))
        return section->sourcePict(true);
    if (isDocument(up))
        return DocumentData::docPict(up);
    return vxGraphics();
}

vxGraphics LrSectionData::samplingPict() const
{
    // Only this section's processed picture counts. The climb behind it looks at source pictures,
    // so the processed picture of an enclosing section is not found.
    return processedPicture ? processedPicture : sourcePict(true);
}

void LrSectionData::maskChanged()
{
    // The visitor goes through the section's tree and drops the strokes of the free meshes, as a
    // changed mask alters which of them show.
    NeedAllRenderSetter setter;
    accept(&setter);
    markChanged();
}

void LrSectionData::setSourcePict(const vxGraphics &section, const vxGraphics &picture)
{
    if (LrSectionData *data = sectionOf(section))
        replacePicture(data->sourcePicture, picture, data);
}

void LrSectionData::setProcessedPict(const vxGraphics &section, const vxGraphics &picture)
{
    if (LrSectionData *data = sectionOf(section))
        replacePicture(data->processedPicture, picture, data);
}

bool LrSectionData::sourcePict(const vxGraphics &section, vxGraphics &out, bool inherit)
{
    const LrSectionData *data = sectionOf(section);
    // `out` is overwritten in any case, with null when there is no section or no picture.
    out = data ? data->sourcePict(inherit) : vxGraphics();
    return bool(out);
}

bool LrSectionData::samplingPict(const vxGraphics &section, vxGraphics &out)
{
    const LrSectionData *data = sectionOf(section);
    out = data ? data->samplingPict() : vxGraphics();
    return bool(out);
}

bool LrSectionData::isTransparent(const vxGraphics &section)
{
    const LrSectionData *data = sectionOf(section);
    return data && data->is_transparent;
}

void LrSectionData::setTransparent(const vxGraphics &section, bool value)
{
    LrSectionData *data = sectionOf(section);
    // Setting the value already held returns early, so the children's masks are not made invalid
    // for nothing.
    if (!data || data->is_transparent == value)
        return;
    // The raster masks of the strokes groups below depend on the transparency.
    for (const vxGraphics &child : qAsConst(data->children))
        if (GraphicsBaseData *base = child.as<GraphicsBaseData>())
            base->enclosingMaskChanged();
    data->is_transparent = value;
}

bool LrSectionData::fusionOfTemplates(const vxGraphics &section)
{
    const LrSectionData *data = sectionOf(section);
    return data && data->fusion_of_templates;
}

void LrSectionData::setFusionOfTemplates(const vxGraphics &section, bool value)
{
    if (LrSectionData *data = sectionOf(section))
        data->fusion_of_templates = value;
}

bool LrSectionData::hasVectorMask(const vxGraphics &section)
{
    const LrSectionData *data = sectionOf(section);
    return data && data->hasCurves();
}

MaskCurveList *LrSectionData::vectorMask(const vxGraphics &section)
{
    // The list is a second base class of the section. The implicit conversion adjusts the pointer
    // and keeps null as null, so callers must test the result; a cast through void would break
    // this.
    return sectionOf(section);
}

bool NeedAllRenderSetter::visit(const vxGraphics &object)
{
    if (object && object->classId() == ClassIds::FreeMesh) {
        object.as<GraphicsBaseData>()->invalidateAllStrokes();
        // A mesh invalidates all its strokes itself, so there is no need to go into it.
        skipChildren = true;
    }
    return false;
}
