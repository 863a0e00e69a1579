#include "fuzz/FuzzSupport.h"
#include "model/DocumentData.h"
#include "model/XmlDomLoad.h"
#include "project/ProjectFileWriter.h"
#include "project/vProjectReader.h"

#include <QColor>
#include <QDomDocument>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    startFuzzApplication();
    return 0;
}

// A project file as the XML project reader takes it: the "Project" element read as the model,
// its "Document" laid on it (or a page made from the model's picture), then written back as the
// project writer writes it, so that what reads also saves.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QDomDocument dom;
    if (!loadXmlDocument(QByteArray(reinterpret_cast<const char *>(data), int(size)), dom, false))
        return 0;
    vxGraphics model;
    vxGraphics document;
    QColor background;
    if (!readProjectDocument(dom, QStringLiteral("fuzz.kvrx"), model, document, background))
        return 0;
    if (!background.isValid() || !model || DocumentData::model(document) != model)
        __builtin_trap();
    const QByteArray written = projectFileBytes(document, background);
    // The written file reads again, as the program reads it. A picture that did not decode
    // writes back what the file held for it, which only the reader that took it in may accept.
    QDomDocument again;
    if (!loadXmlDocument(written, again, false))
        __builtin_trap();
    // Children hold their parents: the trees are released by taking them apart.
    document->dispose();
    model->dispose();
    return 0;
}
