/*
 * Collects picture files, an output folder and a format from the user and hands them to a worker
 * thread that renders the current document once per picture. Start checks the input, fills the
 * worker through setup and setOutput, and runs it last; the worker's signals then rewrite the list
 * rows and unlock the controls. A row of the list, an entry of fileList and the index in a signal
 * are the same number, so rows and entries must be added together and keep their order. Closing
 * and destruction go through stopAndWait, which returns with the thread ended and its end handled.
 */
#include "app/BatchDialog.h"

#include "app/BatchThread.h"
#include "app/SourceImagesForm.h"
#include "canvas/vGLWidget.h"
#include "model/DocumentData.h"
#include "model/ExportContext.h"
#include "model/LogCategories.h"
#include "model/LrSectionData.h"
#include "model/PictData.h"
#include "model/ThreadHandOff.h"
#include "model/vEnvironment.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace {

// The item data role that keeps an item's full path.
constexpr int PathRole = 1;

// Cancelling gives an empty list, which the caller takes as "nothing to add".
QStringList defaultAskFiles(QWidget *parent, const QString &folder)
{
    QFileDialog dialog(parent, QObject::tr("Load image"), folder, BatchDialog::fileFilter());
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}

QString defaultAskFolder(QWidget *parent, const QString &folder)
{
    return QFileDialog::getExistingDirectory(
        parent, QObject::tr("Output folder"), folder,
        QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

void defaultWarn(QWidget *parent, const QString &text)
{
    QMessageBox::warning(parent, QObject::tr("Apply To Files"), text);
}

} // namespace

BatchDialog::BatchDialog(vGLWidget *canvas, QWidget *parent)
    : QDialog(parent), askFiles(defaultAskFiles), askFolder(defaultAskFolder), warn(defaultWarn),
      canvas(canvas), thread(new BatchThread(this))
{
    setObjectName(QStringLiteral("BatchDialog"));
    setWindowTitle(tr("Apply To Files"));
    buildForm();
    readSettings();
    // The signals are emitted inside run(), on another thread than the one this dialog lives in,
    // so the automatic connection type queues them and the slots may touch widgets.
    connect(thread, &BatchThread::startRender, this, &BatchDialog::_start_render);
    connect(thread, &BatchThread::finishedRender, this, &BatchDialog::_finish_render);
    connect(thread, &BatchThread::failedRender, this, &BatchDialog::_fail_render);
    connect(thread, &QThread::finished, this, &BatchDialog::_finished);
    // Matches the on_<object name>_<signal> slots against the children's object names, so
    // buildForm must have run before, and a widget whose object name changes loses its slot.
    QMetaObject::connectSlotsByName(this);
}

// The worker is a child object, deleted only by QObject's destructor when this class's members are
// already gone. Ending it here lets _finished still reach the widgets and fileList.
BatchDialog::~BatchDialog()
{
    stopAndWait();
}

void BatchDialog::buildForm()
{
    listFiles = new QListWidget(this);
    listFiles->setObjectName(QStringLiteral("listFiles"));
    buttonAddFiles = new QPushButton(tr("Add files..."), this);
    buttonAddFiles->setObjectName(QStringLiteral("buttonAddFiles"));
    editOutputFolder = new QLineEdit(this);
    editOutputFolder->setObjectName(QStringLiteral("editOutputFolder"));
    // A folder can be typed or pasted as well as picked; Start checks whatever it names.
    editOutputFolder->setPlaceholderText(tr("Type or choose a folder"));
    buttonOutputFolder = new QPushButton(tr("Output folder..."), this);
    buttonOutputFolder->setObjectName(QStringLiteral("buttonOutputFolder"));
    formatCombo = new QComboBox(this);
    formatCombo->setObjectName(QStringLiteral("formatCombo"));
    // The index is the export format code.
    formatCombo->addItems({QStringLiteral("PDF"), QStringLiteral("Adobe Illustrator (AI)"),
                           QStringLiteral("PostScript (EPS)"), QStringLiteral("SVG"),
                           QStringLiteral("JPEG"), QStringLiteral("PNG")});
    // Formats without a writer stay in the list but greyed out. Removing them would shift the
    // later entries, and the index would no longer be the format code: with PDF (0) taken out, EPS
    // would move from 2 to 1.
    if (auto *items = qobject_cast<QStandardItemModel *>(formatCombo->model())) {
        for (int format = 0; format < formatCombo->count(); ++format) {
            if (!BatchFormats::written(format))
                items->item(format)->setEnabled(false);
        }
    }
    labelDpi = new QLabel(tr("Resolution (dpi)"), this);
    spinDpi = new QSpinBox(this);
    spinDpi->setObjectName(QStringLiteral("spinDpi"));
    spinDpi->setRange(1, BatchFormats::maxDpi);
    buttonStart = new QPushButton(tr("Start"), this);
    buttonStart->setObjectName(QStringLiteral("buttonStart"));
    // There is nothing to start until on_buttonAddFiles_clicked has added a file.
    buttonStart->setEnabled(false);
    buttonStop = new QPushButton(tr("Stop"), this);
    buttonStop->setObjectName(QStringLiteral("buttonStop"));
    buttonStop->setEnabled(false);
    buttonClose = new QPushButton(tr("Close"), this);
    buttonClose->setObjectName(QStringLiteral("buttonClose"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Output folder"), this), 0, 0);
    grid->addWidget(editOutputFolder, 0, 1);
    grid->addWidget(buttonOutputFolder, 0, 2);
    grid->addWidget(new QLabel(tr("Format"), this), 1, 0);
    grid->addWidget(formatCombo, 1, 1, 1, 2);
    grid->addWidget(labelDpi, 2, 0);
    grid->addWidget(spinDpi, 2, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(buttonAddFiles);
    buttons->addStretch(1);
    buttons->addWidget(buttonStart);
    buttons->addWidget(buttonStop);
    buttons->addWidget(buttonClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(listFiles, 1);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(460, 380);
}

void BatchDialog::readSettings()
{
    QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
    bool ok = false;
    int format = store.value(QStringLiteral("format_ix")).toInt(&ok);
    // A missing key or a text that is no number leaves ok false. The range is tested as well,
    // since the index goes straight to the combo box: a stored 3 (SVG, no writer) falls back to 2.
    if (!ok || format < 0 || format >= formatCombo->count() || !BatchFormats::written(format))
        format = BatchFormats::defaultFormat;
    int dpi = store.value(QStringLiteral("batch_dpi")).toInt(&ok);
    // A value out of range is replaced, not clamped: 3000 becomes 300, whereas the spin box alone
    // would have cut it to 2400.
    if (!ok || dpi <= 0 || dpi > BatchFormats::maxDpi)
        dpi = BatchFormats::defaultDpi;
    spinDpi->setValue(dpi);
    // The signal is not connected yet: the visibility is set here for the first index.
    formatCombo->setCurrentIndex(format);
    on_formatCombo_currentIndexChanged(format);
}

QString BatchDialog::fileFilter()
{
    return QStringLiteral("All Images (*.bmp *.png *.jpg *.jpeg);;Image Files (*.bmp);;"
                          "PNG Files (*.png);;Jpeg (*.jpg *.jpeg)");
}

QString BatchDialog::startFolder()
{
    // The pictures of a batch are looked for where the source pictures were last taken from.
    return SourceImagesForm::startFolder();
}

// The tests run from the plainest to the most telling, and the first that fails gives the
// sentence, so the user reads about one problem at a time.
QString BatchDialog::outputFolderProblem(const QString &folder)
{
    if (folder.isEmpty())
        return tr("Choose the folder the files are written to.");
    const QFileInfo info(folder);
    if (!info.exists())
        return tr("The folder %1 does not exist.").arg(QDir::toNativeSeparators(folder));
    if (!info.isDir())
        return tr("%1 is not a folder.").arg(QDir::toNativeSeparators(folder));
    // The permission bits say little to an administrator or on a read-only disk: try.
    QTemporaryFile probe(QDir(folder).absoluteFilePath(QStringLiteral(".batch-probe-XXXXXX")));
    // QTemporaryFile puts a unique name in place of the X's and removes the file when probe goes
    // out of scope, so the trial neither overwrites a file nor leaves one behind.
    if (!probe.open())
        return tr("Nothing can be written into the folder %1.")
            .arg(QDir::toNativeSeparators(folder));
    return QString();
}

QString BatchDialog::outputFolder() const
{
    // A typed path often carries a stray space at either end; no folder name is meant with it.
    return editOutputFolder->text().trimmed();
}

void BatchDialog::setOutputFolder(const QString &folder)
{
    editOutputFolder->setText(folder);
}

bool BatchDialog::isRunning() const
{
    return thread->isRunning();
}

// A file picked twice is listed and rendered twice; batchOutputPath keeps the two outputs apart by
// numbering.
void BatchDialog::on_buttonAddFiles_clicked()
{
    const QStringList chosen = askFiles(this, startFolder());
    if (chosen.isEmpty())
        return;
    for (const QString &path : chosen) {
        fileList.append(path);
        auto *item = new QListWidgetItem(QFileInfo(path).fileName(), listFiles);
        // The visible text changes during a run, so the full path is kept beside it for
        // itemFileName to rebuild the text from.
        item->setData(PathRole, path);
    }
    buttonStart->setEnabled(true);
}

void BatchDialog::on_buttonOutputFolder_clicked()
{
    // Opens at the folder already entered, if there is one; a cancelled dialog leaves the entry as
    // it is.
    const QString start = outputFolder().isEmpty() ? startFolder() : outputFolder();
    const QString folder = askFolder(this, start);
    if (!folder.isEmpty())
        setOutputFolder(folder);
}

// Each failed check returns before the thread is set up and before a control is locked, so the
// user can correct the form and press Start again. The format and resolution are stored once the
// folder and format have passed, even if the picture check then ends the attempt.
void BatchDialog::on_buttonStart_clicked()
{
    if (thread->isRunning() || fileList.isEmpty())
        return;
    const QString problem = outputFolderProblem(outputFolder());
    if (!problem.isEmpty()) {
        warn(this, problem);
        return;
    }
    const int format = formatCombo->currentIndex();
    // With such a format run() would go past its file loop without a word, so it is refused here
    // with a message.
    if (!BatchFormats::written(format)) {
        warn(this, tr("No writer stands behind the format %1.").arg(formatCombo->currentText()));
        return;
    }
    {
        QSettings store(QStringLiteral("tessarin_config"), QStringLiteral("project_config"));
        store.setValue(QStringLiteral("format_ix"), format);
        store.setValue(QStringLiteral("batch_dpi"), spinDpi->value());
    }
    const vxGraphics document = canvas ? canvas->document() : vxGraphics();
    model = DocumentData::model(document);
    pageSize = DocumentData::size(document);
    savedPicture = vxGraphics();
    // The same lookup, inheritance included, that setup makes for the thread. It is made here
    // first because a run without a picture would end without reporting on a single file.
    LrSectionData::sourcePict(model, savedPicture, true);
    if (!model || PictData::image(savedPicture).isNull()) {
        warn(this, tr("The document has no source picture to stand the files in for."));
        return;
    }
    // Takes the " ok" or " failed" endings of an earlier run off the rows.
    for (int i = 0; i < listFiles->count(); ++i)
        listFiles->item(i)->setText(itemFileName(i));
    // Must come before start(): it copies the values into the thread and clears the stop flag that
    // an earlier Stop or Close left raised. The vector formats get -1, so EPS passes -1 while PNG
    // at 300 dpi passes 300.
    thread->setup(fileList, model, pageSize, format,
                  BatchFormats::takesResolution(format) ? spinDpi->value() : -1);
    // A relative folder is resolved here, once for the whole run, so a later change of the current
    // directory does not move the output.
    thread->setOutput(QDir(outputFolder()).absolutePath(), document);
    // While this is true _finished returns at once, and the controls locked below would never be
    // released.
    endHandled = false;
    thread->start(QThread::InheritPriority);
    // The format and resolution stay editable during the run; the thread works on its own copies,
    // so a change counts from the next Start.
    buttonStop->setEnabled(true);
    buttonStart->setEnabled(false);
    buttonAddFiles->setEnabled(false);
    buttonOutputFolder->setEnabled(false);
    editOutputFolder->setEnabled(false);
}

// Returns at once. The buttons change back only when the thread has really ended and _finished
// runs.
void BatchDialog::on_buttonStop_clicked()
{
    thread->requestStop();
}

void BatchDialog::on_buttonClose_clicked()
{
    stopAndWait();
    accept();
}

void BatchDialog::reject()
{
    stopAndWait();
    QDialog::reject();
}

// QDialog::closeEvent calls reject() on a visible dialog, so stopAndWait may run twice for one
// close; the second time no thread runs and endHandled is already true, and nothing happens.
void BatchDialog::closeEvent(QCloseEvent *event)
{
    stopAndWait();
    QDialog::closeEvent(event);
}

void BatchDialog::stopAndWait()
{
    if (thread->isRunning()) {
        thread->requestStop();
        // The thread gives up at its next stroke and puts the picture back before it ends; the
        // GUI thread holds nothing of the tree meanwhile.
        thread->wait();
        // The counterpart of handOffAfterFinished in run(); it belongs after wait(), when the
        // thread's writes are complete.
        handOffAcquire(thread);
    }
    // Called outside the test as well, because a thread may have ended by itself while its
    // finished signal still waits in the event queue.
    _finished();
}

// The resolution row shows for picture formats only: index 5 (PNG) shows it, index 2 (EPS) hides
// it.
void BatchDialog::on_formatCombo_currentIndexChanged(int index)
{
    const bool visible = BatchFormats::takesResolution(index);
    spinDpi->setVisible(visible);
    labelDpi->setVisible(visible);
}

// Reads the stored path and not the row's text, which may carry a status; a row that does not
// exist gives an empty string.
QString BatchDialog::itemFileName(int index) const
{
    const QListWidgetItem *item = listFiles->item(index);
    return item ? QFileInfo(item->data(PathRole).toString()).fileName() : QString();
}

void BatchDialog::_start_render(int index)
{
    qCDebug(lcProject) << "  Start render" << index;
    if (QListWidgetItem *item = listFiles->item(index))
        item->setText(QStringLiteral("%1....").arg(itemFileName(index)));
}

void BatchDialog::_finish_render(int index)
{
    qCDebug(lcProject) << "  Finish render" << index;
    if (QListWidgetItem *item = listFiles->item(index))
        item->setText(QStringLiteral("%1 ok").arg(itemFileName(index)));
}

void BatchDialog::_fail_render(int index, const QString &reason)
{
    // The two-argument arg() fills both places in one pass, so a file name that contains "%2" is
    // not taken for a place marker.
    if (QListWidgetItem *item = listFiles->item(index))
        item->setText(QStringLiteral("%1 failed: %2").arg(itemFileName(index), reason));
}

void BatchDialog::_finished()
{
    // Queued from the thread's end, and called by a Close that waited for it: once a run.
    if (endHandled || thread->isRunning())
        return;
    endHandled = true;
    // The thread has put the document's own picture back and marked every group for a render.
    buttonStop->setEnabled(false);
    // fileList outlives the run, so the same files can be started again at once.
    buttonStart->setEnabled(!fileList.isEmpty());
    buttonAddFiles->setEnabled(true);
    buttonOutputFolder->setEnabled(true);
    editOutputFolder->setEnabled(true);
    qCDebug(lcProject) << "Finished";
    // The thread has only marked the groups; this asks for the pass that renders them with the
    // document's own picture, after a stopped run too.
    emit vEnvironment::instance()->startRender();
}
