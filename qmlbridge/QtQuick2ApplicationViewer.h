#pragma once

#include <QQuickView>
#include <QUrl>

class vDataServer;

// The view that hosts one QML panel. Qt.quit() from its QML closes this view only, and the root
// item always has the view's size.
class QtQuick2ApplicationViewer : public QQuickView
{
    Q_OBJECT

public:
    explicit QtQuick2ApplicationViewer(QWindow *parent = nullptr);
    ~QtQuick2ApplicationViewer() override;
};

// What every panel QML finds: the context properties "dataServer" and "devicePixelRatio" and the
// image provider "previews" for the server; then the source is loaded. The QML resources are made
// available first.
void hostQmlPanel(QtQuick2ApplicationViewer &view, vDataServer *server, uint devicePixelRatio,
                  const QUrl &source);

// The QML files compiled into the program, under "qrc:/qml/resources/qml/". The core is a static
// library: readers call this first. GUI thread; later calls do nothing.
void initQmlResources();
