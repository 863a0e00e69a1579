#pragma once

#include "model/vxGraphics.h"

#include <QDialog>
#include <QSizeF>
#include <QStringList>

#include <functional>

class BatchThread;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class vGLWidget;

// Applies the current document to a list of picture files: each picture stands in for the
// document's source picture while its strokes are rendered, and the page is written into the
// folder the user picks, in the chosen format. The document's own picture is back when the
// batch ends, and everything is rendered again.
//
// THREAD-SAFETY: GUI thread. The work runs on a BatchThread, whose signals arrive queued.
class BatchDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BatchDialog(vGLWidget *canvas, QWidget *parent = nullptr);
    ~BatchDialog() override;

    // The questions the dialog asks; the defaults show non-native dialogs.
    std::function<QStringList(QWidget *parent, const QString &folder)> askFiles;
    std::function<QString(QWidget *parent, const QString &folder)> askFolder;
    std::function<void(QWidget *parent, const QString &text)> warn;

    // The file dialog's name filters; each filter's patterns are separated by spaces, which the
    // non-native dialog needs to list anything.
    static QString fileFilter();
    // The folder the file dialog opens in: "source_image_path" when it names a folder that is
    // there, else the home folder.
    static QString startFolder();
    // Why the folder cannot take the output, a sentence for the user; empty when it can.
    static QString outputFolderProblem(const QString &folder);

    QStringList files() const { return fileList; }
    QString outputFolder() const;
    void setOutputFolder(const QString &folder);
    BatchThread *batchThread() const { return thread; }
    bool isRunning() const;

private slots:
    void on_buttonAddFiles_clicked();
    void on_buttonOutputFolder_clicked();
    void on_buttonStart_clicked();
    void on_buttonStop_clicked();
    void on_buttonClose_clicked();
    void on_formatCombo_currentIndexChanged(int index);
    void _start_render(int index);
    void _finish_render(int index);
    void _fail_render(int index, const QString &reason);
    void _finished();

public slots:
    // Escape and the window's close button stop a running batch first, as Close does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    void readSettings();
    QString itemFileName(int index) const;
    // Stops the batch and waits for its thread; the picture is then back.
    void stopAndWait();

    vGLWidget *canvas = nullptr;
    QStringList fileList;
    vxGraphics savedPicture;
    BatchThread *thread = nullptr;
    vxGraphics model;
    QSizeF pageSize;
    // The end of a run is handled once, whether _finished or a Close gets there first.
    bool endHandled = true;

    QListWidget *listFiles = nullptr;
    QPushButton *buttonAddFiles = nullptr;
    QPushButton *buttonStart = nullptr;
    QPushButton *buttonStop = nullptr;
    QPushButton *buttonClose = nullptr;
    QPushButton *buttonOutputFolder = nullptr;
    QLineEdit *editOutputFolder = nullptr;
    QComboBox *formatCombo = nullptr;
    QSpinBox *spinDpi = nullptr;
    QLabel *labelDpi = nullptr;
};
