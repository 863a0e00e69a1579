// Bytes read as a gallery file, then used as the program uses an open gallery: the folder tree
// walked up and down, the Add to Gallery menu built from it, and the gallery written back.
#include "fuzz/FuzzSupport.h"
#include "model/XmlIoContext.h"
#include "presets/PresetKinds.h"
#include "presets/StrokesGalleryData.h"
#include "presets/vGalleriesManager.h"

#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QTemporaryDir *folder = nullptr;

// Every folder reached must be a gallery whose root is the top: the reader refuses the rest.
void walk(const vxGraphics &gallery, const vxGraphics &top, int depth)
{
    StrokesGalleryData *g = StrokesGalleryData::of(gallery);
    if (!g || g->root() != top || depth > 1024)
        __builtin_trap();
    for (const vxGraphics &item : g->items()) {
        if (!item)
            __builtin_trap();
    }
    for (const vxGraphics &sub : g->galleries()) {
        if (StrokesGalleryData::of(sub)->parentGallery() != gallery)
            __builtin_trap();
        walk(sub, top, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Menus need a widget application, which the shared start-up does not make.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication *application = new QApplication(argc, argv);
    Q_UNUSED(application);
    registerDocumentKinds();
    registerPresetKinds();
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = folder->filePath(QStringLiteral("in.glrx"));
    if (FILE *f = std::fopen(input.toLocal8Bit().constData(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    vxGraphics gallery = StrokesGalleryData::create();
    const vxGraphics placeholder = gallery;
    if (StrokesGalleryData::readFile(gallery, input)) {
        walk(gallery, gallery, 0);
        {
            QMenu menu;
            vGalleriesManager::addMenuEntries(&menu, gallery);
        }
        XmlIoContext context;
        StrokesGalleryData::setSaveOptions(context);
        StrokesGalleryData::of(gallery)->writeFile(folder->filePath(QStringLiteral("out.glrx")),
                                                   &context);
        gallery->dispose();
    } else if (gallery != placeholder) {
        __builtin_trap(); // a refused file leaves the caller's handle alone
    }
    return 0;
}
