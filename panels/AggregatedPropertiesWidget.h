#pragma once

#include "model/vxGraphics.h"

#include <QWidget>

class QComboBox;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class LineControl;

// The page of one property group for a selection: one row per control code, each control in a
// TemplateControlWidget with the eye button of its templates. GUI thread only.
class AggregatedPropertiesWidget : public QWidget
{
    Q_OBJECT

public:
    AggregatedPropertiesWidget(const vxGraphics &group, int code, QWidget *parent = nullptr);

    void buildGroup(int code, const vxGraphics &group);

    int groupCode() const { return code; }
    // The controls of the last build, in the order of their rows.
    const QList<QWidget *> &controlList() const { return controls; }

    QScrollArea *scrollGroup = nullptr;

public slots:
    void _selection_changed();
    void refreshProperties();

private:
    int code;
    vxGraphics group;
    QList<QWidget *> controls;
};

// The properties page: a combo of the property kinds found in the selection and a stack whose
// page 1 shows the chosen kind's AggregatedPropertiesWidget. The header (combo and refresh
// button) is hidden while exactly one template is selected. GUI thread only.
class PropertiesWidget : public QWidget
{
    Q_OBJECT

public:
    explicit PropertiesWidget(QWidget *parent = nullptr);

    void fillPropertiesCombo();
    void showGroup(uint id);

    uint currentId() const { return current; }
    // The page of the chosen kind, or null while the empty page shows.
    AggregatedPropertiesWidget *groupPage() const;

    QWidget *headerPanel = nullptr;
    QComboBox *propertiesCombo = nullptr;
    QToolButton *toolButton = nullptr;
    QStackedWidget *stackedWidget = nullptr;

public slots:
    void on_propertiesCombo_currentIndexChanged(int index);
    void _selection_group_changed(TGraphicsGroup group);
    void _line_control_editing_finished(LineControl *bar);
    void _line_control_editing_started(LineControl *bar);
    void on_toolButton_clicked();

private:
    vxGraphics group;
    uint current = 0;
};
