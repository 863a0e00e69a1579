#pragma once

#include "panels/PropertiesBasics.h"

#include <QWidget>

class QComboBox;
class QFrame;

// The widget control of the line-style group: thickness curvature, line terminals, line cups and
// thickness smoothing, in four small boxes. The terminals and smoothing boxes hold either "no"
// or a number typed into their second entry; typing applies at every change of the text and
// Return or Enter finishes the edit. Every change is one undoable step "Edit style".
// GUI thread only.
class LineStyleControl : public QWidget, public PropertiesBasics
{
    Q_OBJECT

public:
    explicit LineStyleControl(QWidget *parent = nullptr);

    void load(const vxGraphics &object) override;
    void apply() override;

    QFrame *frame = nullptr;
    QComboBox *curvatureBox = nullptr;
    QComboBox *terminalsBox = nullptr;
    QComboBox *curveCup = nullptr;
    QComboBox *smoothThicknessBox = nullptr;

public slots:
    void _changed_object(TGraphicsBase oldObject, TGraphicsBase newObject);
    void on_curvatureBox_currentIndexChanged(int index);
    void on_terminalsBox_currentIndexChanged(int index);
    void on_terminalsBox_editTextChanged(const QString &text);
    void on_smoothThicknessBox_currentIndexChanged(int index);
    void on_smoothThicknessBox_editTextChanged(const QString &text);
    void on_curveCup_currentIndexChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void numberBoxIndexChanged(QComboBox *box, int index, bool &edited);
    void numberBoxTextChanged(QComboBox *box, const QString &text, bool &edited);

    // Whether the user changed the terminals or the smoothing box since the last load: a value
    // the box cannot show (a fractional TerminalNodes from a file or the QML editors) is kept
    // by the edits of the other boxes.
    bool terminalsEdited = false;
    bool smoothingEdited = false;
};
