#pragma once

#include <QUrl>

class QWidget;
class QtQuick2ApplicationViewer;
class vDataServer;

// The QML files of the main window's docks.
QUrl propertiesPanelSource(); // the properties panel, GroupPanel.qml
QUrl layersPanelSource();     // the layers panel, LayersPanel.qml

// Makes the view of one QML panel and answers the container a dock holds, a
// child of `window`. The view is made without a parent and belongs to the
// container, which deletes it; the caller keeps the pointer in `view` to reach
// the panel's QML. Its QML finds the context properties "dataServer" (`server`)
// and "devicePixelRatio" (the window's, fixed now) and the image provider
// "previews" already on its first evaluation. A file that fails to load leaves
// the view empty; the engine reports why to the debug output.
QWidget *createQmlPanel(QWidget *window, vDataServer *server, const QUrl &source,
                        QtQuick2ApplicationViewer *&view);
