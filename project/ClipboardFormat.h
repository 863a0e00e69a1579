#pragma once

#include "model/vxGraphics.h"

#include <QByteArray>
#include <QString>
#include <QTransform>
#include <QVector>

// The program's own clipboard format: the copied objects as XML under a "ClipboardData" root,
// with their rendered strokes and without pictures or preview icons.
namespace ClipboardFormat {

inline QString mimeType()
{
    return QStringLiteral("solvenar/tessarin");
}
inline QString aicbMimeType()
{
    return QStringLiteral("application/x-adobe-aicb");
}

// Text from another program is read only up to this size; the XML loader bounds depth and the
// tree it builds.
constexpr qint64 maxBytes = qint64(64) << 20;

// The text for the objects, each as its own element named after its kind. `fold` is the
// transform above the objects (the model root's): written into copies of the objects, so the
// text is relative to the document while the document itself stays as it is.
QByteArray write(const QVector<vxGraphics> &objects, const QTransform &fold = QTransform());

enum class ReadResult {
    NotXml,     // too large or not well formed: the paste does nothing at all
    NoRoot,     // well formed without "ClipboardData": nothing pasted, reported as a paste
    Read,
};

// Reads the objects of the text in order. Objects of kinds that have no place in a paste
// (documents, layer containers, tools, controls, or a kind that holds one of them) and
// elements that do not read are skipped.
ReadResult read(const QByteArray &bytes, QVector<vxGraphics> &out);

// Whether an object read from a clipboard may be pasted: strokes groups and forms, sections,
// templates, curves and pictures, with nothing of another kind inside them.
bool isPastableKind(const vxGraphics &object);

} // namespace ClipboardFormat
