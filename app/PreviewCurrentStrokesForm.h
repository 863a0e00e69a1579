#pragma once

#include <QWidget>

// The small preview of the default strokes in the tool column. For now it is the fixed 40 x 40
// place the column lays out.
class PreviewCurrentStrokesForm : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewCurrentStrokesForm(QWidget *parent = nullptr);
};
