/*
 * Holds one node of a gallery tree and moves whole trees between memory and XML files. The folders
 * and the items of a node each sit in a plain group object, while parentLink points from a folder
 * back up to its parent. readFile reads into a local handle, checks the tree and only then hands
 * it over; writeFile turns the tree into a document and commits it in one step. Parent and folder
 * hold each other, so a dropped tree has to be taken apart with dispose, which works from the
 * folders upwards.
 */
#include "presets/StrokesGalleryData.h"

#include "model/AppLog.h"
#include "model/GraphicsGroupData.h"
#include "model/XmlDomLoad.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

namespace {

// The class id must match exactly, so a richer kind of group is turned down even if it derives
// from GraphicsGroupData. A null handle gives null, which lets readXml test the result of a read
// in one step.
GraphicsGroupData *plainGroup(const vxGraphics &object)
{
    if (!object || object->classId() != StrokesGalleryData::PlainGroupCode)
        return nullptr;
    return dynamic_cast<GraphicsGroupData *>(object.data());
}

// Every gallery and group of the tree appears once: a file that lists a folder (or a group) in
// two places would make one object with two parents, whose edits show up twice and whose
// removal from one place leaves it in the other.
bool eachPartOnce(const vxGraphics &gallery, QSet<const GraphicsData *> &seen)
{
    // Compares objects by address, not by gallery id. If A lists B and C, and C lists B again, the
    // second visit to B finds it in the set and the whole check fails. A folder that led back to A
    // would stop the recursion in the same way.
    StrokesGalleryData *g = StrokesGalleryData::of(gallery);
    if (!g || seen.contains(g))
        return false;
    seen.insert(g);
    for (const vxGraphics &folder : g->galleries()) {
        if (!eachPartOnce(folder, seen))
            return false;
    }
    return true;
}

// The log gets the text even when the caller passes no error string.
void reportError(QString *error, const QString &text)
{
    appendLog(text);
    if (error)
        *error = text;
}

} // namespace

// Both groups exist from the start, so galleries() and items() can use them without a null test.
// Passing a parent sets only the upward link; the caller still has to hand the new folder to the
// parent's addGallery. The id stays null until galleryId() is called.
StrokesGalleryData::StrokesGalleryData(const QString &title, const vxGraphics &parentGallery)
    : galleryTitle(title),
      parentLink(parentGallery),
      galleriesGroup(GraphicsGroupData::create()),
      itemsGroup(GraphicsGroupData::create())
{}

StrokesGalleryData::~StrokesGalleryData() = default;

vxGraphics StrokesGalleryData::create()
{
    return vxGraphics(new StrokesGalleryData(QStringLiteral("empty")));
}

StrokesGalleryData *StrokesGalleryData::of(const vxGraphics &object)
{
    if (!object || object->classId() != Code)
        return nullptr;
    return dynamic_cast<StrokesGalleryData *>(object.data());
}

// A gallery titled "Ink" gives a new one titled "Ink clone", with no id, parent or file taken
// over, so it gets an identity of its own.
GraphicsData *StrokesGalleryData::newInstance() const
{
    return new StrokesGalleryData(QStringLiteral("%1 clone").arg(galleryTitle));
}

// Not const, because asking can create the id. A null id also comes from a file whose gallery_id
// is absent or malformed, and is replaced here on first use.
QUuid StrokesGalleryData::galleryId()
{
    if (id.isNull())
        id = QUuid::createUuid();
    return id;
}

vxGraphics StrokesGalleryData::root() const
{
    vxGraphics top(const_cast<StrokesGalleryData *>(this));
    // A file cannot make a loop (each folder is read fresh), but a bound costs nothing.
    for (int depth = 0; depth < 4096; ++depth) {
        StrokesGalleryData *g = of(top);
        if (!g || !g->parentLink)
            break;
        top = g->parentLink;
    }
    return top;
}

QVector<vxGraphics> StrokesGalleryData::galleries() const
{
    return galleriesGroup.as<GraphicsGroupData>()->childList();
}

QVector<vxGraphics> StrokesGalleryData::items() const
{
    return itemsGroup.as<GraphicsGroupData>()->childList();
}

// Does not touch the folder's parentLink; the folder should already have been made with this
// gallery as its parent. A folder whose id is already present is ignored and nothing is marked as
// changed.
void StrokesGalleryData::addGallery(const vxGraphics &folder)
{
    StrokesGalleryData *added = of(folder);
    if (!added)
        return;
    // Asking through galleryId() gives a fresh folder its id now, so two folders without ids are
    // never taken for the same one.
    const QUuid addedId = added->galleryId();
    for (const vxGraphics &present : galleries()) {
        StrokesGalleryData *g = of(present);
        if (g && g->galleryId() == addedId)
            return;
    }
    galleriesGroup.as<GraphicsGroupData>()->append(folder);
    markChanged();
}

// The removed folder keeps its link to this gallery. A caller that drops it for good must dispose
// it, or the link goes on holding the parent.
bool StrokesGalleryData::removeGallery(const vxGraphics &folder)
{
    const bool removed = galleriesGroup.as<GraphicsGroupData>()->remove(folder);
    markChanged();
    return removed;
}

// Null is ignored, but unlike addGallery there is no test here for an item already present.
void StrokesGalleryData::addItem(const vxGraphics &item)
{
    if (!item)
        return;
    itemsGroup.as<GraphicsGroupData>()->append(item);
    markChanged();
}

bool StrokesGalleryData::removeItem(const vxGraphics &item)
{
    const bool removed = itemsGroup.as<GraphicsGroupData>()->remove(item);
    markChanged();
    return removed;
}

void StrokesGalleryData::writeXml(QDomElement &element, QDomDocument &document,
                                  XmlIoContext *context)
{
    GraphicsBaseData::writeXml(element, document, context);
    // Writing gives a gallery its id if it had none, so the file and the object in memory agree on
    // it from then on.
    element.setAttribute(QStringLiteral("gallery_id"), galleryId().toString());
    element.setAttribute(QStringLiteral("title"), galleryTitle);
    // An empty folder list is left out, while "items" is written even when empty, because readXml
    // refuses a gallery without it. The parent link is not written here; readXml restores it from
    // the nesting.
    if (!galleries().isEmpty()) {
        QDomElement folders;
        writeObjectReference(galleriesGroup, folders, QStringLiteral("galleries"), document,
                             context, false);
        element.appendChild(folders);
    }
    QDomElement itemsElement;
    writeObjectReference(itemsGroup, itemsElement, QStringLiteral("items"), document, context,
                         false);
    element.appendChild(itemsElement);
}

// Both groups are read into locals and checked first. The id, title and groups of this object are
// replaced only once nothing can fail any more.
bool StrokesGalleryData::readXml(const QDomElement &element, XmlIoContext *context)
{
    if (!GraphicsBaseData::readXml(element, context))
        return false;
    // Anything but plain groups of galleries and objects is refused here rather than handed to
    // the lists and menus, which take every folder for a gallery.
    vxGraphics folders = GraphicsGroupData::create();
    // A refused gallery never owns what it read, and a folder read whole holds its own folders
    // and is held by them: the read's record takes that loop for a holder outside and keeps it,
    // so the parts go here.
    vxGraphics readItems;
    const auto refuse = [&] {
        for (const vxGraphics &part : {folders, readItems}) {
            if (part)
                part->dispose();
        }
        return false;
    };
    const QDomElement foldersElement = element.firstChildElement(QStringLiteral("galleries"));
    if (!foldersElement.isNull()) {
        folders = readGraphicsObject(foldersElement, context);
        if (!plainGroup(folders))
            return refuse();
        for (const vxGraphics &folder : plainGroup(folders)->childList()) {
            if (!of(folder))
                return refuse();
        }
        // A folder that failed to read would be missing silently, and gone from the file at
        // the next save.
        int listed = 0;
        // With three elements under "Objects" but two children in the group, one folder was lost
        // and the gallery is refused. A missing "Objects" element counts as zero, which matches an
        // empty group.
        const QDomElement list = foldersElement.firstChildElement(QStringLiteral("Objects"));
        for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            ++listed;
        if (listed != plainGroup(folders)->childCount())
            return refuse();
    }
    const QDomElement itemsElement = element.firstChildElement(QStringLiteral("items"));
    if (itemsElement.isNull())
        return refuse();
    readItems = readGraphicsObject(itemsElement, context);
    if (!plainGroup(readItems))
        return refuse();

    // Text that is no valid UUID gives a null id here rather than an error; galleryId() then makes
    // a new one.
    id = QUuid(element.attribute(QStringLiteral("gallery_id")));
    galleryTitle = element.attribute(QStringLiteral("title"));
    galleriesGroup = folders;
    itemsGroup = readItems;
    // Linked last, since these links close the loop between parent and folder that a refused read
    // would have to undo.
    for (const vxGraphics &folder : plainGroup(folders)->childList())
        of(folder)->parentLink = vxGraphics(this);
    return true;
}

void StrokesGalleryData::dispose()
{
    // Folders point back at this gallery; the groups hold the folders and items.
    for (const vxGraphics &folder : galleries()) {
        if (StrokesGalleryData *g = of(folder))
            g->dispose();
    }
    // Dropping this link breaks the loop with the parent. The groups go after the folders because
    // the loop above reads its list from them.
    parentLink.reset();
    if (galleriesGroup)
        galleriesGroup->dispose();
    if (itemsGroup)
        itemsGroup->dispose();
    GraphicsBaseData::dispose();
}

// The parent is not reported: a folder does not own it, and a walk down the tree that followed
// parentLink would come back up.
void StrokesGalleryData::forEachOwned(const std::function<void(const vxGraphics &)> &visit) const
{
    GraphicsBaseData::forEachOwned(visit);
    visit(galleriesGroup);
    visit(itemsGroup);
}

bool StrokesGalleryData::readFile(vxGraphics &gallery, const QString &path, QString *error)
{
    const QFileInfo info(path);
    // A path that does not exist passes this test and the size test, and fails at open, which
    // supplies the reason.
    if (info.exists() && !info.isFile()) {
        reportError(
            error, QStringLiteral("Can't create gallery %1:\nIt is not a regular file.").arg(path));
        return false;
    }
    // A file of exactly the limit is accepted. The shift in the message turns bytes back into MiB:
    // 268435456 >> 20 is 256.
    if (info.size() > MaxFileSize) {
        reportError(error,
                    QStringLiteral("Can't create gallery %1:\nThe file is larger than %2 MiB.")
                        .arg(path)
                        .arg(MaxFileSize >> 20));
        return false;
    }
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        reportError(
            error, QStringLiteral("Can't create gallery %1:\n%2.").arg(path, source.errorString()));
        return false;
    }
    QDomDocument document;
    QString message;
    if (!loadXmlDocument(source, document, true, &message)) {
        reportError(error, QStringLiteral("Can't create gallery %1:\n%2").arg(path, message));
        return false;
    }
    const QDomElement top = document.firstChildElement(QStringLiteral("Gallery"));
    // Kept apart from the caller's handle, which must stay as it was on each failure below.
    vxGraphics read;
    {
        // The context ends with this block, before the tree is checked or taken apart.
        XmlIoContext context;
        read = readGraphicsObject(top, &context);
    }
    QSet<const GraphicsData *> seen;
    if (!of(read) || !eachPartOnce(read, seen)) {
        // Something may have been read even though it is refused, such as another kind of object
        // or a tree with a repeated folder; dispose cuts the links inside it.
        if (read)
            read->dispose();
        reportError(
            error,
            QStringLiteral("Can't create gallery %1:\nThe file holds no whole gallery.").arg(path));
        return false;
    }
    // What was read is the top of its tree, and only the top gets a file name; its folders keep an
    // empty one.
    of(read)->parentLink.reset();
    of(read)->file = path;
    gallery = read;
    return true;
}

bool StrokesGalleryData::writeFile(const QString &path, XmlIoContext *context, QString *error)
{
    QDomDocument document;
    QDomElement element;
    writeGraphicsObject(vxGraphics(this), element, QStringLiteral("Gallery"), document, context);
    document.appendChild(element);

    // Returning without commit() discards the temporary file and leaves the existing one in place.
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) {
        reportError(
            error,
            QStringLiteral("Can't open file %1 for writing:\n%2.").arg(path, target.errorString()));
        return false;
    }
    QTextStream stream(&target);
    // Must come before the first write. The document has no XML declaration, and XML without one
    // is read as UTF-8.
    stream.setCodec("UTF-8");
    stream << document.toString(1);
    // Pushes the stream's buffer into the file before commit, and makes a write error show in the
    // status. On a bad status commit() is not reached.
    stream.flush();
    if (stream.status() != QTextStream::Ok || !target.commit()) {
        reportError(
            error,
            QStringLiteral("Can't open file %1 for writing:\n%2.").arg(path, target.errorString()));
        return false;
    }
    file = path;
    return true;
}

// Used for the first write of a gallery; a later save from its dock rewrites the file with the set
// below, which swaps rendered output for pictures and preview icons.
void StrokesGalleryData::setNewFileOptions(XmlIoContext &context)
{
    context.compressCurves = 1;
    context.writeRendered = 1;
    context.writePictures = 0;
    context.writePreviewIcons = 0;
}

void StrokesGalleryData::setSaveOptions(XmlIoContext &context)
{
    context.compressCurves = 1;
    context.writeRendered = 0;
    context.writePictures = 1;
    context.writePreviewIcons = 1;
}

// Up to 80 characters pass unchanged. A title of 81 becomes its first 39, an ellipsis and its last
// 39, 79 in all.
QString elidedGalleryTitle(const QString &title)
{
    constexpr int maxLength = 80;
    if (title.size() <= maxLength)
        return title;
    return title.left(maxLength / 2 - 1) + QChar(0x2026) + title.right(maxLength / 2 - 1);
}
