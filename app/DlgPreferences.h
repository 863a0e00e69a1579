#pragma once

#include <QDialog>
#include <QList>
#include <QMap>

class PluginsWidget;
class PrefEditor;
class PrefProject;
class QAction;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

// An empty page titled "Export"; made and kept hidden, never listed.
class PrefExport : public QWidget
{
    Q_OBJECT
public:
    explicit PrefExport(QWidget *parent = nullptr);
};

// The modal Preferences dialog: a list of pages (Project, Editor, Plugins) beside the page shown,
// OK and Cancel below. OK saves the Project and Editor pages and announces
// vEnvironment::preferencesChanged; Cancel also gives the actions back the shortcuts they had.
//
// GUI thread only.
class DlgPreferences : public QDialog
{
    Q_OBJECT

public:
    explicit DlgPreferences(QWidget *parent = nullptr);

    void setActions(QList<QAction *> actions);
    void showPage(QWidget *page);

    PrefEditor *editorPage() const { return editor; }
    PrefProject *projectPage() const { return project; }
    PluginsWidget *pluginsPage() const { return plugins; }
    QTreeWidget *pageList() const { return listPreferences; }
    QWidget *currentPageWidget() const { return pages.value(currentPage); }
    QPushButton *okButton() const { return buttonOK; }
    QPushButton *cancelButton() const { return buttonCancel; }
    // After OK: whether a stored setting changed (a shortcut alone changes none).
    bool settingsChanged() const { return changedOnOk; }

public slots:
    void doPreferenceSelected();
    void accept() override;
    void reject() override;

private:
    void buildForm();

    QMap<int, QWidget *> pages;
    PrefEditor *editor = nullptr;
    PrefExport *exportPage = nullptr;
    PrefProject *project = nullptr;
    bool ready = false;
    bool changedOnOk = false;
    int currentPage = 0;
    PluginsWidget *plugins = nullptr;

    QTreeWidget *listPreferences = nullptr;
    QVBoxLayout *layoutContent = nullptr;
    QPushButton *buttonCancel = nullptr;
    QPushButton *buttonOK = nullptr;
};
