#pragma once

#include "model/ClassIds.h"
#include "model/GraphicsBaseData.h"

#include <QString>
#include <QUuid>
#include <QVector>

class XmlIoContext;

// A gallery of reusable document objects (items) in a tree of folders. A folder is a gallery
// nested in another; only a top gallery has a file, which holds the whole tree. Folders and
// items live in two plain groups; a folder and its parent hold each other by handle, so dispose
// cuts those links when a tree is dropped.
//
// GUI thread only.
class StrokesGalleryData : public GraphicsBaseData
{
public:
    static constexpr quint32 Code = ClassIds::Gallery;
    static constexpr quint32 PlainGroupCode = 0x01000100u;
    // Gallery files come from anywhere; larger ones are refused before they are parsed.
    static constexpr qint64 MaxFileSize = qint64(256) << 20;

    explicit StrokesGalleryData(const QString &title = QString(),
                                const vxGraphics &parentGallery = vxGraphics());
    ~StrokesGalleryData() override;

    // A placeholder titled "empty", replaced when a file is read.
    static vxGraphics create();
    // The gallery behind a handle, null for anything else.
    static StrokesGalleryData *of(const vxGraphics &object);

    quint32 classId() const override { return Code; }
    GraphicsData *newInstance() const override;
    void writeXml(QDomElement &element, QDomDocument &document, XmlIoContext *context) override;
    bool readXml(const QDomElement &element, XmlIoContext *context) override;
    void dispose() override;
    void forEachOwned(const std::function<void(const vxGraphics &)> &visit) const override;

    const QString &title() const { return galleryTitle; }
    void setTitle(const QString &title) { galleryTitle = title; }
    // The id comes into being the first time it is asked for and then stays.
    QUuid galleryId();
    const vxGraphics &parentGallery() const { return parentLink; }
    void setParentGallery(const vxGraphics &parent) { parentLink = parent; }
    // The top gallery above this one (this gallery when it has no parent).
    vxGraphics root() const;
    QVector<vxGraphics> galleries() const;
    QVector<vxGraphics> items() const;
    // Appends the folder unless one with the same id is there.
    void addGallery(const vxGraphics &folder);
    bool removeGallery(const vxGraphics &folder);
    void addItem(const vxGraphics &item);
    bool removeItem(const vxGraphics &item);
    const QString &fileName() const { return file; }

    // Reads a gallery file into the handle. False, with the reason in error and the log and the
    // handle left as it was, when the file is missing, too large, not well formed, or does not
    // hold a whole gallery tree (a top "Gallery" whose folders are galleries, each with its
    // "items" and optional "galleries" as plain groups, no folder listed twice).
    static bool readFile(vxGraphics &gallery, const QString &path, QString *error = nullptr);
    // Writes the gallery (document element "Gallery", indent 1, no declaration) through a
    // temporary file, so a failed write leaves the old file whole. The file name changes only on
    // success; on failure the reason is in error and the log.
    bool writeFile(const QString &path, XmlIoContext *context, QString *error = nullptr);

    // The two option sets galleries are written with.
    static void setNewFileOptions(XmlIoContext &context);
    static void setSaveOptions(XmlIoContext &context);

private:
    QUuid id;
    QString galleryTitle;
    vxGraphics parentLink;
    vxGraphics galleriesGroup;
    vxGraphics itemsGroup;
    QString file;
};

// Titles shown in docks and menus come from files; a very long one is cut in the middle.
QString elidedGalleryTitle(const QString &title);
