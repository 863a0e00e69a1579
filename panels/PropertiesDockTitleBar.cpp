/*
 * Builds a row of a title and two buttons, installs it on a dock and drives the dock from it.
 * Clicks go to slots that act on the dock; the dock's own signal comes back to set the float
 * button's icon, so the icon follows the dock however it was floated. The two icons are drawn
 * once, on first use.
 */
#include "panels/PropertiesDockTitleBar.h"

#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

// A small drawn glyph: two overlapping frames for "floats", one framed box with a bar on top for
// "docked".
QIcon glyph(bool floating)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(60, 60, 60));
    if (floating) {
        // A one-pixel outline covers a pixel more than its size: from 3, a width of 8 reaches
        // pixel 11, the last of the 12.
        painter.drawRect(3, 0, 8, 8);
        painter.drawRect(0, 3, 8, 8);
    } else {
        painter.drawRect(0, 0, 11, 11);
        painter.fillRect(0, 0, 12, 3, QColor(60, 60, 60));
    }
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QIcon &PropertiesDockTitleBar::floatingIcon()
{
    // Built on the first call, because a pixmap needs the running GUI application.
    static QIcon icon = glyph(true);
    return icon;
}

QIcon &PropertiesDockTitleBar::dockedIcon()
{
    static QIcon icon = glyph(false);
    return icon;
}

PropertiesDockTitleBar::PropertiesDockTitleBar(QDockWidget *dock, const QString &title)
    : QWidget(dock), served(dock)
{
    setObjectName(QStringLiteral("PropertiesDockTitleBar"));
    // The dock's title is read once, here; a later change of it is not followed.
    titleLabel = new QLabel(title.isEmpty() && dock ? dock->windowTitle() : title, this);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    floatButton = new QToolButton(this);
    floatButton->setObjectName(QStringLiteral("floatButton"));
    floatButton->setAutoRaise(true);
    floatButton->setToolTip(tr("Float or dock"));
    closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoRaise(true);
    closeButton->setText(QStringLiteral("x"));
    closeButton->setToolTip(tr("Close"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 2, 1);
    layout->setSpacing(2);
    layout->addWidget(titleLabel, 1);
    layout->addWidget(floatButton);
    layout->addWidget(closeButton);

    connect(floatButton, &QToolButton::clicked, this, &PropertiesDockTitleBar::_flat_dock);
    connect(closeButton, &QToolButton::clicked, this, &PropertiesDockTitleBar::_close_dock);
    if (dock) {
        connect(dock, &QDockWidget::topLevelChanged, this,
                &PropertiesDockTitleBar::_top_level_changed);
        dock->setTitleBarWidget(this);
    }
    // No signal has come yet, so the first icon is set by hand. The argument is ignored: the slot
    // asks the dock itself.
    _top_level_changed(false);
}

void PropertiesDockTitleBar::_close_dock()
{
    if (served)
        served->close();
}

void PropertiesDockTitleBar::_flat_dock()
{
    // The icon is not touched here; topLevelChanged brings the change.
    if (served)
        served->setFloating(!served->isFloating());
}

void PropertiesDockTitleBar::_top_level_changed(bool)
{
    const bool floating = served && served->isFloating();
    floatButton->setIcon(floating ? floatingIcon() : dockedIcon());
    floatButton->setProperty("floating", floating);
}
