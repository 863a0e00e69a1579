#pragma once

#include "model/vxGraphics.h"

#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

class QColor;
class QDomDocument;
class QFile;

// The project in a parsed XML file: its model (a section), the document laid on it and the page
// colour (white when missing or not a colour). False, with nothing made, when the file holds no
// "Project" element, no section in it or no document. Any thread.
bool readProjectDocument(const QDomDocument &dom, const QString &path, vxGraphics &model,
                         vxGraphics &document, QColor &background);

// A project read on a thread of its own. The reader object lives on the GUI thread (its parent is
// the project handler), so every signal it emits from run() reaches its receivers queued, in the
// order emitted. The document objects are built on the reader thread and belong to it until
// documentReaded: the model and document handles are written by run() only and read by the GUI
// thread only after that signal (or readingFinished).
class vProjectReader : public QThread
{
    Q_OBJECT

public:
    // Error codes of readingError.
    enum ErrorCode {
        BadStream = 3,   // the stream's header or root object cannot be read
        Unsupported = 4, // the stream lacks the source or the tools layer
        CannotRead = 5,  // the file cannot be opened or parsed, or holds no project
    };

    vProjectReader(const QString &path, QObject *parent);
    ~vProjectReader() override;

    QString fileName() const { return path; }
    vxGraphics model() const { return readModel; }
    vxGraphics document() const { return readDocument; }
    // Hands the read document to the caller, who installs it; one never handed over goes with
    // the reader (a window closed while its project was read), with everything it holds.
    vxGraphics takeDocument();

    // Files above this size are refused with CannotRead before anything is allocated for them:
    // the XML tree of a file takes several times its size. Changeable for tests.
    static qint64 maxFileSize();
    static void setMaxFileSize(qint64 bytes);

signals:
    void readingStarted(vProjectReader *);
    void readingProgress(vProjectReader *, int);
    void readingFinished(vProjectReader *);
    void readingError(vProjectReader *, int);
    void documentReaded(vProjectReader *);
    // A box the user must see, shown on the GUI thread by whoever connects to it.
    void warningRequested(vProjectReader *, QString text);

protected:
    const QString path;
    vxGraphics readModel;
    vxGraphics readDocument;
};

// Reads the XML project files ("kvrx", "tzpx").
class vXProjectReader : public vProjectReader
{
    Q_OBJECT

public:
    vXProjectReader(const QString &path, QObject *parent);
    ~vXProjectReader() override;

    int progressCounter() const { return counter; }
    int progressInterval() const { return progressTimer.interval(); }

protected:
    void run() override;

private slots:
    // The timer belongs to the GUI thread (the reader thread has no event loop to tick it): it
    // starts when readingStarted arrives there and stops at the end of the read.
    void _start_progress();
    void _stop_progress();
    void _on_progress_timer();

private:
    bool readProject(QFile &file);

    QTimer progressTimer;
    // What PictData::undecodedReason says of each picture of the project that did not decode;
    // written and read by run() only.
    QStringList undecodedPictures;
    int counter = 0;
};

// Reads the older object-stream projects ("kvr", "tzp").
class vTZPProjectReader : public vProjectReader
{
    Q_OBJECT

public:
    vTZPProjectReader(const QString &path, QObject *parent);
    ~vTZPProjectReader() override;

protected:
    void run() override;
};
