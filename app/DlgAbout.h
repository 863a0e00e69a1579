#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class DlgAbout;
}

// The frameless About box. It has no close button: a click anywhere on it closes it, but a press
// that turns into a drag does not, so that a user who grabs it by mistake is not thrown out.
class DlgAbout : public QDialog
{
    Q_OBJECT

public:
    explicit DlgAbout(QWidget *parent);
    ~DlgAbout() override;

    // The word naming the platform the program runs on, as the version line shows it.
    static QString platformName();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<Ui::DlgAbout> ui;
    bool pressed = false;
};
