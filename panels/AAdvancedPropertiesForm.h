#pragma once

#include "model/vxGraphics.h"

#include <QWidget>

#include <memory>

namespace Ui {
class AdvancedPropertiesForm;
}

// The page of the "Advanced" dock: edge crossing, crossed strokes, wrinkles and strokes mask of
// the first selected strokes template, or the wrinkle records of a free mesh's wrinkle curve.
// Its edits go straight into the objects, without an undo step, and only the values the user
// changed are written: a value the page merely shows (a truncated length, the local switch of
// a template without edge crossing) stays as it is stored.
//
// THREAD-SAFETY: GUI thread only. It writes objects the render thread may be reading and asks for
// a new render afterwards, as the other panel switches do.
class AAdvancedPropertiesForm : public QWidget
{
    Q_OBJECT

public:
    explicit AAdvancedPropertiesForm(QWidget *parent);
    ~AAdvancedPropertiesForm() override;

    enum Page { EmptyPage = 0, TemplatePage = 1, FormPage = 2 };
    int currentPage() const;
    const vxGraphics &currentObject() const { return current; }
    const vxGraphics &wrinkleCurve() const { return wrinkle; }

public slots:
    void _selection_changed();
    void _curve_selected(TGraphicsBase curve);
    void _show_empty_page();
    void _show_template_page(TGraphicsBase object);
    void _show_form_page(TGraphicsBase object);
    void _accept_templates_changes();
    void _accept_form_changes();
    void _tmpl_check_box_changed(bool);
    void _tmpl_int_value_changed(int);
    void _tmpl_double_value_changed(double);
    void _update_template_controls(TGraphicsBase t);
    void _update_form_controls(TGraphicsBase mesh);
    void on_strokesMask_clicked(bool checked);
    void on_formMask_clicked(bool checked);

private:
    // What the template widgets showed after the last fill: a widget that still shows it was
    // not changed by the user, and its value is not written back.
    struct TemplateShown
    {
        bool crossEdges = false;
        bool local = false;
        bool crossedStrokes = false;
        int direction = 0;
        int lengthBlack = 0;
        int lengthWhite = 0;
        bool wrinkles = false;
    };
    struct WrinkleShown
    {
        double shift = 0.0;
        double smooth = 0.0;
    };

    bool wrinkleRecordChanged(int record) const;
    void writeWrinkleRecord(int record);
    void showWrinkleRecord(int record);

    std::unique_ptr<Ui::AdvancedPropertiesForm> ui;
    vxGraphics current;
    vxGraphics wrinkle;
    bool updating = false;
    TemplateShown shown;
    WrinkleShown wrinkleShown[2];
};
