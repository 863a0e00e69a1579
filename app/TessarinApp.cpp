/*
 * Sets up the process around its one main window: surface format and locale, dark look, font and
 * names, X11 event filters. setProcessDefaults() runs before the application object exists, while
 * applyApplicationLook() needs that object. The constructor orders its steps around the creation
 * of the window, and the destructor deletes the window while the application still stands.
 */
#include "app/TessarinApp.h"

#include "app/MainWindow.h"

#include <QFileOpenEvent>
#include <QFont>
#include <QFontDatabase>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>
#include <QSurfaceFormat>

void setProcessDefaults()
{
    // No version: on Mesa that gives a compatibility context, which the canvas's fixed-function
    // drawing needs; asking for 3.2 or more would give a core context without it.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // Qt ignores the profile for versions below 3.2, so with no version set this line does not
    // take the compatibility context away.
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setSamples(7);
    QSurfaceFormat::setDefaultFormat(format);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
}

void applyApplicationLook(QApplication &application)
{
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette;
    const QList<QPair<QPalette::ColorRole, QColor>> roles = {
        {QPalette::Window, QColor(67, 70, 80)},
        {QPalette::WindowText, Qt::white},
        {QPalette::Base, QColor(25, 25, 25)},
        {QPalette::AlternateBase, QColor(67, 70, 80)},
        {QPalette::ToolTipBase, Qt::white},
        {QPalette::ToolTipText, Qt::white},
        {QPalette::Text, Qt::white},
        {QPalette::Button, QColor(67, 70, 80)},
        {QPalette::ButtonText, Qt::white},
        {QPalette::BrightText, Qt::red},
        {QPalette::Link, QColor(42, 130, 218)},
        {QPalette::Highlight, QColor(42, 130, 218)},
        {QPalette::HighlightedText, Qt::black},
    };
    // A role set without a group applies to disabled widgets too, so their text would be as white
    // as enabled text; the style sheet below greys disabled buttons.
    for (const auto &role : roles)
        palette.setBrush(role.first, QBrush(role.second, Qt::SolidPattern));
    application.setPalette(palette);
    application.setStyleSheet(QStringLiteral(
        "QToolTip { color: #ffffff; background-color: #2a82da; border: 1px solid white; } "
        "QPushButton:disabled{background-color: '#434650'; color: 'gray'}"));
}

TessarinApp::TessarinApp(int &argc, char **argv) : QApplication(argc, argv)
{
    // The commercial face is rarely installed; a free family of similar width stands in.
    QFontDatabase::addApplicationFont(
        QStringLiteral(":/fonts/resources/fonts/ProximaNova-Semibold.otf"));
    QFont::insertSubstitutions(QStringLiteral("Proxima Nova"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    // QSettings without arguments and the application folders of QStandardPaths build on these
    // names, so they are set before the window is constructed.
    setOrganizationName(QStringLiteral("Solvenar"));
    setOrganizationDomain(QStringLiteral("solvenar.com"));
    setApplicationName(QStringLiteral("Tessarin"));
    if (platformName() == QLatin1String("xcb"))
        installNativeEventFilter(&vanishedWindowQueries);
    window = new MainWindow();
    window->show();
    if (platformName() == QLatin1String("xcb")) {
        // The filter gets its window before it is installed. Installed last, it sees native events
        // before the other filter.
        leaderCloses.setMainWindow(window);
        installNativeEventFilter(&leaderCloses);
    }
}

TessarinApp::~TessarinApp()
{
    // Widgets must go before QApplication does, and the base destructor runs only after this body.
    delete window;
    window = nullptr;
}

bool TessarinApp::event(QEvent *event)
{
    // Files are opened from the command line, the program's dialogs and drops only.
    if (event->type() == QEvent::FileOpen)
        return true;
    return QApplication::event(event);
}
