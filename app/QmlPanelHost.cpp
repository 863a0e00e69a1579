/*
 * Names the QML resources of two docks and turns a source into a dockable widget: a new view is
 * set up by hostQmlPanel, then wrapped in a window container.
 */
#include "app/QmlPanelHost.h"

#include "qmlbridge/QtQuick2ApplicationViewer.h"

#include <QWidget>

QUrl propertiesPanelSource()
{
    return QUrl(QStringLiteral("qrc:/qml/resources/qml/GroupPanel.qml"));
}

QUrl layersPanelSource()
{
    return QUrl(QStringLiteral("qrc:/qml/resources/qml/LayersPanel.qml"));
}

QWidget *createQmlPanel(QWidget *window, vDataServer *server, const QUrl &source,
                        QtQuick2ApplicationViewer *&view)
{
    view = new QtQuick2ApplicationViewer();
    hostQmlPanel(*view, server, uint(window->devicePixelRatio()), source);
    return QWidget::createWindowContainer(view, window);
}
