#pragma once

#include "ui_WelcomePage.h"

#include <QFrame>

// The start page of the main window's central stack, shown while no document is open. A click on
// its picture or text asks the hub for the new-project wizard; dropped files are taken by the
// project handler's application-wide drop filter, so the page itself only accepts drops.
class WelcomePage : public QFrame, public Ui::WelcomePage
{
    Q_OBJECT

public:
    explicit WelcomePage(QWidget *parent = nullptr);
    ~WelcomePage() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_label_linkActivated(const QString &link);
    void on_label_2_linkActivated(const QString &link);

private:
    // Set by a move over a watched label and cleared by a press there: a press, move and release
    // is a drag, not a click.
    bool mouseMoved = false;
};
