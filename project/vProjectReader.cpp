#include "project/vProjectReader.h"

#include "model/ClassIds.h"
#include "model/DocumentData.h"
#include "model/GraphicsGroupData.h"
#include "model/ImageTextsAside.h"
#include "model/LrSectionData.h"
#include "model/ObjStreamReader.h"
#include "model/PictData.h"
#include "model/ThreadHandOff.h"
#include "model/XmlDomLoad.h"
#include "model/XmlIoContext.h"
#include "model/XmlObjectIo.h"
#include "model/vEnvironment.h"
#include "project/UndoSnapshot.h"

#include <QColor>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <atomic>
#include <utility>

namespace {

std::atomic<qint64> fileSizeLimit{qint64(512) * 1024 * 1024};

bool readsAsSectionLayer(const vxGraphics &object)
{
    return object && (object->classId() & ClassIds::SectionFamily) == ClassIds::SectionFamily;
}

// The warning that names the pictures of a project that did not decode, one a line.
QString undecodedPicturesText(const QString &path, const QStringList &pictures)
{
    return QStringLiteral("Pictures of %1 could not be read:\n%2\nThey are shown empty. Saving "
                          "the project writes them back as they are in the file.")
        .arg(QDir::toNativeSeparators(path), pictures.join(QLatin1Char('\n')));
}

} // namespace

vProjectReader::vProjectReader(const QString &fileName, QObject *parent)
    : QThread(parent), path(fileName), readModel(GraphicsGroupData::create())
{
    qRegisterMetaType<vProjectReader *>("vProjectReader*");
}

vProjectReader::~vProjectReader()
{
    // A reader is deleted once its thread has ended; waiting here only guards a reader dropped
    // together with its parent while it still reads.
    wait();
    handOffAcquire(this);
    // A project read and never installed (its window closed meanwhile) holds itself by its
    // parent links: it goes with the reader unless somebody took it.
    readModel.reset();
    if (const vxGraphics document = std::exchange(readDocument, vxGraphics()))
        document->dispose();
}

vxGraphics vProjectReader::takeDocument()
{
    return std::exchange(readDocument, vxGraphics());
}

qint64 vProjectReader::maxFileSize()
{
    return fileSizeLimit.load();
}

void vProjectReader::setMaxFileSize(qint64 bytes)
{
    fileSizeLimit.store(bytes);
}

bool readProjectDocument(const QDomDocument &dom, const QString &path, vxGraphics &modelOut,
                         vxGraphics &documentOut, QColor &background)
{
    const QDomElement project = dom.documentElement();
    if (project.tagName() != QLatin1String("Project"))
        return false;

    // The context releases, when it ends, whatever it made that the kept handles do not hold.
    XmlIoContext context;
    const vxGraphics model = readGraphicsObject(project, &context);
    // Only a section can be the root of a document; anything else in its place is a damaged
    // file, not a project.
    if (!readsAsSectionLayer(model))
        return false;
    model->setDynamicProperty("project_file_name", path);

    vxGraphics document;
    const QDomElement documentElement = project.firstChildElement(QStringLiteral("Document"));
    if (!documentElement.isNull()) {
        document = readGraphicsObject(documentElement, &context);
        if (!isDocument(document))
            return false;
        if (DocumentData::model(document) != model)
            DocumentData::setModel(document, model);
    } else {
        vxGraphics picture;
        LrSectionData::sourcePict(model, picture, true);
        document = DocumentData::create(picture, model);
        if (!document)
            return false;
    }

    background = QColor(Qt::white);
    if (project.hasAttribute(QStringLiteral("project_back_color"))) {
        const QColor stored(project.attribute(QStringLiteral("project_back_color")));
        if (stored.isValid())
            background = stored;
    }
    modelOut = model;
    documentOut = document;
    return true;
}

// XML projects ------------------------------------------------------------------------------

vXProjectReader::vXProjectReader(const QString &fileName, QObject *parent)
    : vProjectReader(fileName, parent)
{
    progressTimer.setInterval(100);
    connect(&progressTimer, &QTimer::timeout, this, &vXProjectReader::_on_progress_timer);
    connect(this, &vProjectReader::readingStarted, this, &vXProjectReader::_start_progress);
    connect(this, &vProjectReader::documentReaded, this, &vXProjectReader::_stop_progress);
    connect(this, &vProjectReader::readingError, this, &vXProjectReader::_stop_progress);
}

vXProjectReader::~vXProjectReader()
{
    wait();
    handOffAcquire(this);
}

void vXProjectReader::run()
{
    // What the reading thread wrote is handed to whoever waits for it or deletes the reader.
    const ReleasedAtEnd released(this);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        emit readingError(this, CannotRead);
        return;
    }
    emit readingStarted(this);
    if (!readProject(file)) {
        readModel = vxGraphics();
        readDocument = vxGraphics();
        emit readingError(this, CannotRead);
        return;
    }
    handOffRelease(this);
    emit documentReaded(this);
    emit readingFinished(this);
    emit vEnvironment::instance()->parameterChanged(0);
    // Said once the project is on the screen, so that the user sees what the message is about.
    if (!undecodedPictures.isEmpty())
        emit warningRequested(this, undecodedPicturesText(path, undecodedPictures));
}

bool vXProjectReader::readProject(QFile &file)
{
    if (file.size() > maxFileSize())
        return false;
    // The pictures' texts are read from the file as each picture is decoded: held in the tree,
    // they took twice their bytes beside the file and the decoded pictures.
    ImageTextsAside aside(&file);
    QDomDocument dom;
    {
        QByteArray text = aside.cut(file.readAll());
        releaseFreedHeap();
        QString message;
        bool loaded = false;
        if (aside.cutCount() > 0) {
            loaded = loadXmlDocument(text, dom, false, &message);
        } else {
            // Streamed from the file as before: a file of no pictures is not held whole beside
            // its tree.
            text = QByteArray();
            loaded = file.seek(0) && loadXmlDocument(file, dom, false, &message);
        }
        if (!loaded) {
            qWarning().noquote() << message;
            return false;
        }
    }
    QColor background;
    vxGraphics model;
    vxGraphics document;
    if (!readProjectDocument(dom, path, model, document, background))
        return false;
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    store.setValue(QStringLiteral("project_back_color"), background.name(QColor::HexRgb));
    readModel = model;
    readDocument = document;
    undecodedPictures.clear();
    for (const vxGraphics &object : subtreeObjects(document)) {
        if (PictData::isUndecoded(object))
            undecodedPictures.append(PictData::undecodedReason(object));
    }
    return true;
}

void vXProjectReader::_start_progress()
{
    counter = 0;
    progressTimer.setInterval(100);
    progressTimer.start();
}

void vXProjectReader::_stop_progress()
{
    progressTimer.stop();
}

void vXProjectReader::_on_progress_timer()
{
    ++counter;
    if (counter > 50)
        progressTimer.setInterval(int(qMin(progressTimer.interval() * 1.2, 3600000.0)));
    if (counter > 95)
        counter = 80;
    emit readingProgress(this, counter);
}

// Object-stream projects ----------------------------------------------------------------------

vTZPProjectReader::vTZPProjectReader(const QString &fileName, QObject *parent)
    : vProjectReader(fileName, parent)
{}

vTZPProjectReader::~vTZPProjectReader()
{
    wait();
}

void vTZPProjectReader::run()
{
    // What the reading thread wrote is handed to whoever waits for it or deletes the reader.
    const ReleasedAtEnd released(this);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        emit readingError(this, CannotRead);
        return;
    }
    ObjStreamReader stream(&file);
    // The stream's progress becomes this reader's own signal here, on this thread: what crosses
    // to the GUI thread is that signal's queued copy of the reader and the number, as for every
    // other signal of the reader. A slot of this object called from the GUI thread would have
    // left the connection, made here, and a pointer to the stream, gone once run() returns, to
    // the GUI thread.
    connect(
        &stream, &ObjStreamReader::readerProgress, &stream,
        [this](ObjStreamReader *, int percent) { emit readingProgress(this, percent); },
        Qt::DirectConnection);
    if (!stream.readHeader()) {
        emit readingError(this, BadStream);
        return;
    }
    emit readingStarted(this);

    vxGraphics root;
    if (!stream.readObject(root) || !root) {
        emit readingError(this, BadStream);
        return;
    }
    root->setDynamicProperty("project_file_name", path);

    vxGraphics sourceLayer;
    vxGraphics toolsLayer;
    const GraphicsGroupData *rootGroup = groupOf(root);
    if (!rootGroup ||
        !rootGroup->findByCaption(QStringLiteral("ID_ENGRAVINGS_SOURCE_LAYER"), sourceLayer) ||
        !rootGroup->findByCaption(QStringLiteral("ID_ENGRAVINGS_TOOLS"), toolsLayer) ||
        !groupOf(toolsLayer)) {
        // The stream's children hold their parents: the tree is taken apart, or it stays.
        root->dispose();
        emit warningRequested(this, QStringLiteral("Unsopported format of file: %1").arg(path));
        emit readingError(this, Unsupported);
        return;
    }

    const vxGraphics section = LrSectionData::create();
    GraphicsGroupData *tools = groupOf(toolsLayer);
    const QVector<vxGraphics> moved = tools->childList();
    tools->clear();
    GraphicsGroupData *sectionGroup = groupOf(section);
    for (const vxGraphics &child : moved) {
        if (!child)
            continue;
        sectionGroup->append(child);
        GraphicsBaseData::setParent(child, section);
    }
    section->caption = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0);
    section->markChanged();
    section->expanded = true;

    const GraphicsGroupData *source = groupOf(sourceLayer);
    const vxGraphics picture =
        source && source->childCount() > 0 ? source->childAt(0) : vxGraphics();
    const vxGraphics document = DocumentData::create(picture, section);
    // Only the tools' children and the page picture are kept of the stream's tree; the rest of
    // it goes, and the picture must not keep the source layer (and through it the tree) as its
    // parent.
    if (document) {
        groupOf(sourceLayer)->remove(picture);
        GraphicsBaseData::setParent(picture, vxGraphics());
    }
    root->dispose();
    if (!document) {
        // A source layer without a picture leaves no page to lay the document on.
        section->dispose();
        emit readingError(this, BadStream);
        return;
    }
    readModel = section;
    readDocument = document;
    handOffRelease(this);
    emit documentReaded(this);
    emit readingFinished(this);
}
