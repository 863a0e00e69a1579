#pragma once

#include "canvas/vGLWidget.h"
#include "meshes/FreeMeshData.h"
#include "model/BackgroundData.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/vEnvironment.h"
#include "project/vProjectHandler.h"
#include "project/vProjectReader.h"
#include "templates/LinearStrokesTemplateData.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A 64 x 64 gradient with a dot: the section picture of the test projects.
inline QImage gradientImage(int size = 64)
{
    QImage image(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixel(x, y, qRgb(x * 255 / size, y * 255 / size, 128));
    image.setPixel(size / 2, size / 2, qRgb(255, 0, 0));
    return image;
}

inline vxGraphics meshWithLinearTemplates(const QRectF &rect, const QString &caption, int count)
{
    vxGraphics mesh = FreeMeshData::create(rect);
    mesh->caption = caption;
    for (int i = 0; i < count; ++i) {
        vxGraphics linear = LinearStrokesTemplateData::create();
        linear->caption = QStringLiteral("lines %1").arg(i + 1);
        mesh.as<GraphicsBaseData>()->appendChild(linear);
    }
    return mesh;
}

// A4 at 300 dpi; the model's picture is shared with a nested section; a free mesh with linear
// templates in each section; two view areas. The page colour is set on the canvas.
inline vxGraphics fixtureDocument()
{
    const vxGraphics document = DocumentData::create(QSizeF(210.0, 297.0), 300.0);
    const vxGraphics model = DocumentData::model(document);
    model->caption = QStringLiteral("root");
    const vxGraphics picture = PictData::create(gradientImage(), 1.0, 1.0);
    LrSectionData::setSourcePict(model, picture);

    const vxGraphics nested = LrSectionData::create(QStringLiteral("Nested"));
    LrSectionData::setSourcePict(nested, picture);
    groupOf(nested)->append(
        meshWithLinearTemplates(QRectF(50, 60, 200, 150), QStringLiteral("Gravure ✓"), 2));
    GraphicsBaseData::setParent(groupOf(nested)->childList().last(), nested);

    GraphicsGroupData *root = groupOf(model);
    root->append(meshWithLinearTemplates(QRectF(10, 20, 300, 400), QStringLiteral("form"), 2));
    GraphicsBaseData::setParent(root->childList().last(), model);
    root->append(nested);
    GraphicsBaseData::setParent(nested, model);

    DocumentData::setViewAreas(document, {{QStringLiteral("top"), 0, 0, 300, 200},
                                          {QStringLiteral("all"), 0, 0, 595, 842}});
    DocumentData::setViewAreaIndex(document, 1);
    return document;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// What the askers were asked, and the answers they give.
struct AskerLog
{
    QMessageBox::StandardButton saveAnswer = QMessageBox::Cancel;
    QString savePath;
    int saveQuestions = 0;
    int pathQuestions = 0;
    QStringList warnings;
};

// A canvas (never shown) with a handler of its own whose questions the test answers.
struct HandlerFixture
{
    HandlerFixture() : canvas(std::make_unique<vGLWidget>(nullptr, 0))
    {
        canvas->resize(400, 300);
        handler = std::make_unique<vProjectHandler>(canvas.get());
        vProjectAskers askers;
        askers.askSaveChanges = [this] {
            ++log.saveQuestions;
            return log.saveAnswer;
        };
        askers.askSavePath = [this](QWidget *) {
            ++log.pathQuestions;
            return log.savePath;
        };
        askers.warn = [this](const QString &text) { log.warnings.append(text); };
        handler->setAskers(askers);
    }
    ~HandlerFixture()
    {
        handler.reset();
        if (vEnvironment::instance()->canvasLink() == canvas.get())
            vEnvironment::instance()->setGLWidget(nullptr, nullptr);
        vEnvironment::instance()->setModel(vxGraphics());
    }

    void install(const vxGraphics &document, const QColor &page = QColor("#123456"))
    {
        canvas->setDocument(document);
        canvas->background().as<BackgroundData>()->setColor(page);
        vEnvironment::instance()->setModel(DocumentData::model(document));
    }

    // The test project installed and saved at the path.
    bool installAndSave(const QString &path)
    {
        install(fixtureDocument());
        return handler->writeProjectFile(path);
    }

    // Opens the project and waits until it is installed (true) or reported as an error (false).
    bool open(const QString &path, int *errorCode = nullptr)
    {
        QSignalSpy done(vEnvironment::instance(), SIGNAL(sourcePictChanged()));
        QSignalSpy failed(handler.get(), SIGNAL(readingError(vProjectReader *, int)));
        const int passes = handler->renderThread().passesDone();
        if (!handler->openProject(path))
            return false;
        for (int i = 0; i < 600 && done.isEmpty() && failed.isEmpty(); ++i)
            done.wait(100);
        QCoreApplication::processEvents();
        // The handler hears of the failure through a second queued call, which may be posted a
        // little after the one the spy saw.
        for (int i = 0; i < 500 && !failed.isEmpty() && handler->isReading(); ++i)
            QTest::qWait(10);
        if (!failed.isEmpty() && errorCode)
            *errorCode = failed.first().at(1).toInt();
        const bool opened = failed.isEmpty() && !done.isEmpty();
        if (opened)
            waitForPassAfter(passes);
        return opened;
    }

    // The read ends with a render pass, which fills in what the groups derive from the page
    // (their resolution, their templates' clip boxes): a file saved after it holds those values.
    void waitForPassAfter(int passes)
    {
        for (int i = 0; i < 3000 && handler->renderThread().passesDone() <= passes; ++i)
            QTest::qWait(10);
    }

    std::unique_ptr<vGLWidget> canvas;
    std::unique_ptr<vProjectHandler> handler;
    AskerLog log;
};
