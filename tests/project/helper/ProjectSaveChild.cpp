// A process that saves projects for the project tests, which kill it, limit its file size or run
// it with another hash seed:
//   resave <path>                  open the project and save it under the same name
//   references <big> <a> <b> [side]  write the two versions of the big project to a and b
//   loop <big> [side]              save the two versions of the big project over <big> forever,
//                                  printing "saving" before the first save
//                                  (side: of the project's picture, 2300 by default)
//   limited <path> <bytes>         save the big project under a file-size limit; exit 0 when the
//                                  save answers false, 1 when it answers true
#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "project/DocumentKinds.h"
#include "project/vProjectHandler.h"
#include "tests/support/SanitizerDefaults.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Noise does not compress: a 2300 x 2300 picture makes a project file of more than 20 MB.
vxGraphics bigDocument(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    quint32 seed = 2024u;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (seed >> 8);
        }
    }
    const vxGraphics picture = PictData::create(image, 1.0, 1.0);
    // A small page: its composite picture stays white and cheap, the section's picture is big.
    const vxGraphics document = DocumentData::create(QSizeF(50.0, 50.0), 72.0);
    const vxGraphics model = DocumentData::model(document);
    LrSectionData::setSourcePict(model, picture);
    groupOf(model)->append(FreeMeshData::create(QRectF(10, 10, 200, 200)));
    GraphicsBaseData::setParent(groupOf(model)->childList().last(), model);
    return document;
}

struct Saver
{
    Saver() : canvas(nullptr, 0), handler(&canvas)
    {
        vProjectAskers askers;
        askers.askSaveChanges = [] { return QMessageBox::Cancel; };
        askers.askSavePath = [](QWidget *) { return QString(); };
        askers.warn = [](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
        handler.setAskers(askers);
    }
    void install(const vxGraphics &document)
    {
        canvas.setDocument(document);
        vEnvironment::instance()->setModel(DocumentData::model(document));
    }
    bool save(const QString &path, const QString &caption)
    {
        DocumentData::model(canvas.document())->caption = caption;
        return handler.writeProjectFile(path);
    }

    vGLWidget canvas;
    vProjectHandler handler;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerDocumentKinds();
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return 2;
    const QString mode = args.at(0);
    Saver saver;

    if (mode == QLatin1String("resave") && args.size() == 2) {
        QSignalSpy done(vEnvironment::instance(), SIGNAL(sourcePictChanged()));
        const int passes = saver.handler.renderThread().passesDone();
        QSignalSpy failed(&saver.handler, SIGNAL(readingError(vProjectReader *, int)));
        if (!saver.handler.openProject(args.at(1)))
            return 3;
        for (int i = 0; i < 600 && done.isEmpty() && failed.isEmpty(); ++i)
            done.wait(100);
        QCoreApplication::processEvents();
        if (done.isEmpty())
            return 4;
        // Saved after the pass the read starts, as the tests' own saves are.
        for (int i = 0; i < 3000 && saver.handler.renderThread().passesDone() <= passes; ++i)
            QTest::qWait(10);
        return saver.handler.writeProjectFile(args.at(1)) ? 0 : 5;
    }

    // The side given after a mode's own arguments, if any.
    const auto sideAfter = [&](int arguments) {
        const int side = args.size() > arguments ? args.at(arguments).toInt() : 0;
        return side > 0 ? side : 2300;
    };
    const int side = mode == QLatin1String("references") ? sideAfter(4)
                     : mode == QLatin1String("loop")     ? sideAfter(2)
                                                         : 2300;
    saver.install(bigDocument(side));
    if (mode == QLatin1String("references") && (args.size() == 4 || args.size() == 5)) {
        const bool ok = saver.save(args.at(2), QStringLiteral("A")) &&
                        saver.save(args.at(3), QStringLiteral("B"));
        return ok ? 0 : 5;
    }
    if (mode == QLatin1String("loop") && (args.size() == 2 || args.size() == 3)) {
        std::printf("saving\n");
        std::fflush(stdout);
        for (int i = 0;; ++i) {
            if (!saver.save(args.at(1), i % 2 ? QStringLiteral("A") : QStringLiteral("B")))
                return 5;
        }
    }
    if (mode == QLatin1String("limited") && args.size() == 3) {
        // The write that crosses the limit fails with EFBIG instead of killing the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t bytes = rlim_t(args.at(2).toLongLong());
        struct rlimit limit = {bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 6;
        return saver.save(args.at(1), QStringLiteral("A")) ? 1 : 0;
    }
    return 2;
}
