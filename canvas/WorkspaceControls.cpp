/*
 * Builds a small frame holding one bookmark button and passes its click on as the
 * bookmarkWorkspace signal of the shared vEnvironment.
 */
#include "canvas/WorkspaceControls.h"

#include "model/vEnvironment.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

WorkspaceControls::WorkspaceControls(QWidget *canvas) : QFrame(canvas)
{
    setObjectName(QStringLiteral("WorkspaceControls"));
    resize(38, 31);
    setMinimumWidth(38);
    setMaximumWidth(38);
    setWindowTitle(tr("Form"));
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(6, 0, 6, 0);
    bookmarkButton = new QToolButton(this);
    bookmarkButton->setObjectName(QStringLiteral("bookmarkButton"));
    bookmarkButton->setFixedWidth(26);
    bookmarkButton->setIcon(QIcon(QStringLiteral(":/images/resources/bookmark.png")));
    bookmarkButton->setToolTip(tr("Bookmark the visible part of the page"));
    horizontalLayout->addWidget(bookmarkButton);
    // Connects the button to on_bookmarkButton_clicked purely by object name, so the button must
    // already exist and be named; renaming either side silently breaks the click.
    QMetaObject::connectSlotsByName(this);

    // The style sheet below selects the frame by this name, which replaces the first one.
    setObjectName(QStringLiteral("frameZoom"));
    // The fixed width limits above still hold, so the frame stays 38 wide and only position and
    // height take effect.
    setGeometry(432, 408, 76, 24);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Raised);
    setStyleSheet(QStringLiteral(
        "QFrame#frameZoom{border: none;background: #803a3d48;}QToolButton{border: "
        "none;background: transparent;}QToolButton:pressed, QToolButton:checked{background-color: "
        "#3a3d48;border: none;border-radius: 4px;color: white;}"));
}

void WorkspaceControls::on_bookmarkButton_clicked()
{
    emit vEnvironment::instance()->bookmarkWorkspace();
}
