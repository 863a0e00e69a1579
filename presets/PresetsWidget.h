#pragma once

#include "model/vxGraphics.h"

#include <QMap>
#include <QString>
#include <QWidget>

class QListWidget;
class QListWidgetItem;

namespace Ui {
class PresetsWidget;
}

// An icon list of the presets of one package file. Packages are read once per process and shared
// by every list that opens the same file, so an edit made through one list shows in all of them;
// after a preset of its package changed, each list saves the package to its file.
//
// GUI thread only.
class PresetsWidget : public QWidget
{
    Q_OBJECT

public:
    // The item data role that carries a preset's object id.
    static constexpr int PresetIdRole = Qt::UserRole + 1;

    explicit PresetsWidget(QWidget *parent = nullptr);
    ~PresetsWidget() override;

    // Shows the package of the file, read now or shared with an earlier list. False, after a
    // message box, when the file cannot be read: the list stays empty and the title "Form".
    bool openPresetsFile(const QString &fileName);

    // Every package read so far, by file name as given; entries stay for the life of the process.
    static QMap<QString, vxGraphics> &loadedPackages();

    void setSelectByDoubleClick(bool on) { selectByDoubleClick = on; }
    bool selectsByDoubleClick() const { return selectByDoubleClick; }
    const vxGraphics &package() const { return presetPackage; }
    const QString &packageFileName() const { return fileName; }
    QListWidget *list() const;
    vPresetTemplate presetOf(const QListWidgetItem *item) const;

signals:
    void presetSelected(vPresetTemplate preset);

private slots:
    void _preset_changed(TGraphicsBase preset);
    void _icon_size_changed(int a);
    void on_presetsList_itemClicked(QListWidgetItem *item);
    void on_presetsList_itemDoubleClicked(QListWidgetItem *item);
    void on_unselecteItems();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class PresetsFrame;

    void fillList();
    // Grid cells of the icon size, widened to the longest caption.
    void fitGrid();

    Ui::PresetsWidget *ui;
    vxGraphics presetPackage;
    QMap<uint, vPresetTemplate> presetsById;
    QString fileName;
    bool selectByDoubleClick = false;
    // The icon size the hub asked for; 0 until it asks (the list then has no grid).
    int iconSide = 0;
};
