#pragma once

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSettings;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QtColorPicker;

// The "Editor" page of the preferences: editor limits, the backup switch and the selection and
// frame colours of the organisation-wide store, and the keyboard shortcuts of the menu commands.
//
// Shortcut edits act on the live actions at once, so the user sees them in the menus while the
// dialog is open; OK keeps them (saveSettings writes the user's shortcut store), Cancel gives every
// action back the shortcut and tool tip it had when the table was filled (restoreShortcuts).
//
// GUI thread only.
class PrefEditor : public QWidget
{
    Q_OBJECT

public:
    explicit PrefEditor(QWidget *parent = nullptr);

    // True when a stored value changed (the shortcuts aside, which no panel control shows).
    bool saveSettings();
    void fillShortcutTable(QList<QAction *> actions);
    void restoreShortcuts();

    // A stored colour as text or colour; unreadable: the fallback.
    static QColor storedColor(const QVariant &value, const QColor &fallback);
    // A stored number; unreadable or not finite: the fallback; otherwise within [low, high].
    static double storedNumber(const QVariant &value, double fallback, double low, double high);
    // A shortcut from portable text: none when Qt cannot read any part of it; at most four chords.
    static QKeySequence shortcutFromText(const QString &text);
    // Every store with a pending change is rewritten and synced to disk when it closes: a value
    // equal to the stored one (compared as the text the file holds) is left alone.
    // True when the value was written.
    static bool storeIfChanged(QSettings &store, const QString &key, const QVariant &value);

    static const QColor DefaultSelectionColor;

    QTabWidget *editorPrefs = nullptr;
    QCheckBox *saveBackup = nullptr;
    QDoubleSpinBox *thicknessMin = nullptr;
    QDoubleSpinBox *thicknessMax = nullptr;
    QDoubleSpinBox *intervalMin = nullptr;
    QDoubleSpinBox *intervalMax = nullptr;
    QDoubleSpinBox *maxTerminalEdit = nullptr;
    QLabel *labelPaintingQuality = nullptr;
    QComboBox *boxPaintingQuality = nullptr;
    QtColorPicker *selectedColor = nullptr;
    QtColorPicker *frameColor = nullptr;
    QComboBox *comboBox = nullptr;
    QTableWidget *tableWidget = nullptr;
    // Why the last shortcut edit was refused; empty after an accepted one.
    QLabel *shortcutNote = nullptr;
    QPushButton *pushButton = nullptr;

public slots:
    void on_thicknessMin_valueChanged(double value);
    void on_intervalMin_valueChanged(double value);
    void on_tableWidget_itemChanged(QTableWidgetItem *item);
    void on_pushButton_clicked();
    void on_comboBox_currentIndexChanged(int) {}

private:
    void buildForm();
    QAction *holderOf(const QKeySequence &shortcut, const QAction *except) const;
    static void setToolTipFor(QAction *action);

    struct Kept
    {
        QAction *action;
        QKeySequence shortcut;
        QString toolTip;
    };
    QList<QAction *> actionList;
    QList<Kept> before;
    bool filling = false;
};
