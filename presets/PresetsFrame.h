#pragma once

#include "model/vxGraphics.h"

#include <QStringList>
#include <QWidget>

class PresetsWidget;
class QLabel;
class QTabWidget;

namespace Ui {
class PresetsFrame;
}

// The preset chooser: one tab per package, each an icon list. The selection mode says how it
// serves: 0 a pop-up where a click chooses and closes, 1 an editing chooser where a double click
// opens the preset's properties, anything else (the wizard's 2) an embedded chooser where a click
// chooses.
//
// GUI thread only.
class PresetsFrame : public QWidget
{
    Q_OBJECT

public:
    explicit PresetsFrame(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~PresetsFrame() override;

    // The packages compiled into the program, in the order of their tabs.
    static QStringList builtInPackageFiles();

    // Sets the mode, then adds a tab for each built-in package.
    void loadBuiltInPackages(int mode);
    void addPackageTab(const QString &fileName);

    int selectionMode() const { return mode; }
    QTabWidget *tabs() const;
    int tabCount() const;
    PresetsWidget *presetsWidget(int index) const;
    // The label that shows a tab's package title.
    QLabel *tabCaption(int index) const;

signals:
    void presetCanceled();
    void presetSelected(vPresetTemplate preset);
    void requestUnselectItems();

public slots:
    void _preset_selected(vPresetTemplate preset);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Gives each tab caption its share of the width w.
    void fitTabCaptions(int w);

    Ui::PresetsFrame *ui;
    int mode = 0;
};
