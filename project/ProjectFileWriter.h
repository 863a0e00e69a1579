#pragma once

#include "model/vxGraphics.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QVector>

#include <functional>

class QDomDocument;
class QDomNode;
class XmlIoContext;

// How the project writer prints XML. QDom prints attributes in hash order, which changes from
// process to process, and object serials come from a process-wide counter; a file written twice
// from the same document must nevertheless come out byte for byte the same. So the writer prints
// the tree itself: attributes in a fixed order, "object_id"/"href_id" renumbered from 1 in
// document order, children indented by 2, no XML declaration, UTF-8.
struct CanonicalXmlOptions
{
    // Leave out the "selected" flag of every object (a comparison of contents, not a file).
    bool omitSelected = false;
    int indent = 2;
};

// The tree under the node printed as the project writer prints it (the node itself included).
QByteArray canonicalXmlUtf8(const QDomNode &node, const CanonicalXmlOptions &options = {});
QString canonicalXmlText(const QDomNode &node, const CanonicalXmlOptions &options = {});
QString canonicalXmlText(const QDomDocument &document, const CanonicalXmlOptions &options = {});

// The options of the object context a project save writes with.
void setProjectSaveOptions(XmlIoContext &context);

// An object written as the project writer writes it (a project-save context, its own element
// named "Object"), printed canonically: for comparing the state of objects, e.g. before and after
// an undo. An empty text for a null handle.
QString canonicalObjectXml(const vxGraphics &object, const CanonicalXmlOptions &options = {});

// The whole project file of a document: root "Project" with the model's XML, then "Document".
// The page colour goes into "project_back_color". Empty when the document has no model.
QByteArray projectFileBytes(const vxGraphics &document, const QColor &pageColor);
// The same bytes, telling `progress` how far the work has come, in percent of the whole: values
// that increase as objects are written and pictures encoded, up to `upTo` once the bytes are
// ready (a caller with work left after, such as writing the file, keeps the rest for it).
QByteArray projectFileBytes(const vxGraphics &document, const QColor &pageColor,
                            const std::function<void(int percent)> &progress, int upTo = 100);

// The same bytes in pieces, to be written one after the other: the pictures' texts are pieces of
// their own, shared with the encodings kept from earlier saves, so that an unchanged project is
// written to its file without its megabytes being assembled in memory first. Empty when the
// document has no model.
QVector<QByteArray> projectFilePieces(const vxGraphics &document, const QColor &pageColor,
                                      const std::function<void(int percent)> &progress = {},
                                      int upTo = 100);

// Writes the bytes through a QSaveFile: the target is replaced only by a complete file. False
// with a message when the file cannot be opened, written or committed; the old file stays.
enum class SaveFailure { None, Open, Write };
SaveFailure saveBytesAtomically(const QString &path, const QByteArray &bytes,
                                QString *message = nullptr);
// The pieces written one after the other, as one file.
SaveFailure saveBytesAtomically(const QString &path, const QVector<QByteArray> &pieces,
                                QString *message = nullptr);

// "%1.~kvrx" beside the file: its folder, its name without the last suffix, ".~kvrx".
QString projectBackupPath(const QString &path);
