#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Answers the next modal dialog (or pop-up menu) of type T once it is up: a command that runs a
// dialog with exec() returns only after the dialog closed, so the answer has to come from the
// event loop that exec runs. The watch lives as long as the handle the caller keeps; `answered`
// turns true when the dialog was found and answered. It gives up after five seconds, so a dialog
// that never appears fails the test instead of hanging it.
struct ModalWatch
{
    bool answered = false;
    QElapsedTimer clock;
    std::function<bool()> tryAnswer;
};

inline void pollModal(const std::weak_ptr<ModalWatch> &weak)
{
    QTimer::singleShot(20, [weak] {
        auto watch = weak.lock();
        if (!watch || watch->answered || watch->clock.elapsed() > 5000)
            return;
        if (watch->tryAnswer())
            watch->answered = true;
        else
            pollModal(weak);
    });
}

template <class T> std::shared_ptr<ModalWatch> answerModal(std::function<void(T *)> answer)
{
    auto watch = std::make_shared<ModalWatch>();
    watch->clock.start();
    watch->tryAnswer = [answer] {
        QWidget *shown = QApplication::activePopupWidget();
        if (!shown)
            shown = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<T *>(shown);
        if (!dialog || !dialog->isVisible())
            return false;
        answer(dialog);
        return true;
    };
    pollModal(watch);
    return watch;
}

// Types the name into a file dialog and presses Return, as a user picks a file.
inline void chooseFile(QFileDialog *dialog, const QString &path)
{
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}
