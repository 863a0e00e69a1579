#pragma once

#include "model/DocumentData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "project/ProjectFileWriter.h"

#include <QImage>
#include <QString>

// A project file of a page with a grey picture and nothing on it, for the tests that start the
// program on a project of their own.
inline bool writePlainProject(const QString &path)
{
    const vxGraphics document = DocumentData::create(QSizeF(100.0, 80.0), 72.0);
    QImage grey(283, 227, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    LrSectionData::setSourcePict(DocumentData::model(document), PictData::create(grey, 1.0, 1.0));
    const QByteArray bytes = projectFileBytes(document, Qt::white);
    document->dispose();
    return !bytes.isEmpty() && saveBytesAtomically(path, bytes) == SaveFailure::None;
}
