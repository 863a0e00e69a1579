#pragma once

#include <QColor>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QVariant>

// The style sheet of the selectors' popup menus: entries in fg on bg, separators in a colour three
// quarters of the way from fg to bg. An invalid colour counts as black.
QString menuStyleSheet(const QColor &fg, const QColor &bg);

// The popup of YSelector. It also triggers an entry on the release of a button that went down
// outside the menu, on the selector that opened it: press on the selector, drag, release.
class YMenu : public QMenu
{
    Q_OBJECT

public:
    explicit YMenu(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool pressed = false;
};

// A text label that works as a drop-down value selector: a click opens a styled popup of the
// selector's own actions (or of an external menu), and choosing an entry emits the chosen action.
// Without choices a click emits clicked(); with one the click chooses it at once.
class YSelector : public QLabel
{
    Q_OBJECT

public:
    explicit YSelector(QWidget *parent = nullptr);

    void setColors(const QColor &fg, const QColor &bg);
    QVariant selectorData() const { return data; }

public slots:
    void setData(QVariant d) { data = d; }
    void setMenu(QMenu *external) { menu = external; }
    void updateLabel();
    void clearActions();
    void setAutoLabel(bool on) { autoLabel = on; }
    void setCloseButton(bool on) { closeButton = on; }
    void setEnabled(bool on) { QLabel::setEnabled(on); }
    void setColorBg(QColor c) { colorBg = c; }
    void setUnderlined(bool b);

signals:
    void actionActivated(QAction *action);
    void closed(QVariant data);
    void clicked();

private slots:
    void doItemHovered(QAction *) {}
    void doItemTriggered(QAction *a);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect() const;

    QVariant data;
    bool underlined = true;
    bool autoLabel = true;
    bool closeButton = false;
    QPointer<QMenu> menu; // not owned: a deleted menu reads as none
    QColor colorFg;
    QColor colorBg;
};
