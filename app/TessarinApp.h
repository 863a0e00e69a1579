#pragma once

#include "app/X11LeaderClose.h"
#include "app/X11QueryErrorFilter.h"

#include <QApplication>

class MainWindow;

// The application object: registers the interface font, names the organisation and the
// application for Qt's defaults, and creates and shows the one main window, which it owns until
// the process ends.
class TessarinApp : public QApplication
{
    Q_OBJECT

public:
    TessarinApp(int &argc, char **argv);
    ~TessarinApp() override;

    MainWindow *mainWindow() const { return window; }

    bool event(QEvent *event) override;

private:
    X11QueryErrorFilter vanishedWindowQueries;
    X11LeaderCloseFilter leaderCloses;
    MainWindow *window = nullptr;
};

// What the process sets before the application object exists: the OpenGL surface format every
// surface uses, the locale, the high-DPI pixmaps.
void setProcessDefaults();
// The dark look: the Fusion style, the palette and the application style sheet.
void applyApplicationLook(QApplication &application);
