#pragma once

#include "model/vxGraphics.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QSizeF>
#include <QStringList>

#include <functional>

class PresetsFrame;
class QButtonGroup;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QParallelAnimationGroup;
class QResizeEvent;

namespace Ui {
class ProjectWizard;
}

// What the wizard asks the user. The defaults show non-native Qt dialogs; a test answers them
// itself.
struct ProjectWizardAskers
{
    // The files chosen in the image dialog opened in `folder`; empty when it is cancelled.
    std::function<QStringList(QWidget *parent, const QString &folder)> chooseImageFiles;
    // A warning the user must read (a picture that cannot be taken, a page that is too large).
    std::function<void(QWidget *parent, const QString &text)> warn;

    static ProjectWizardAskers dialogs();
};

// The modal dialog with which a project starts: a source picture (dropped or loaded), the page
// size and resolution, and optionally a preset whose templates will cover the page, with
// interval, thickness and skew multipliers. Two pages slide horizontally: the picture with the
// page form, and the presets with the multipliers. It makes a new project, or adds to the
// current one (whose page picture is then the source and whose page cannot be edited).
//
// GUI thread only.
class ProjectWizard : public QDialog
{
    Q_OBJECT

public:
    explicit ProjectWizard(bool newProject, QWidget *parent = nullptr);
    ~ProjectWizard() override;

    // The askers of wizards made from now on (tests replace them; an empty function restores
    // the default).
    static void setDefaultAskers(const ProjectWizardAskers &askers);
    void setAskers(const ProjectWizardAskers &askers) { ask = askers; }

    void setImage(const QImage &image);
    void setProjectParams(const QSizeF &size, int dpi, bool keepAspect);
    void setPicture(const vxGraphics &picture);
    // Takes an image as dropped or chosen (see applyImage); false, with the wizard unchanged,
    // when it cannot be taken.
    bool applyImage(const QImage &image);
    // Loads the file and takes its picture; a file that cannot be read leaves the wizard as it
    // was and tells the user why.
    bool loadImageFile(const QString &path);
    bool handleDroppedImage(const QMimeData *data);
    bool handleDroppedUrls(const QMimeData *data);
    void updateButtons();

    vxGraphics placedPicture();
    int projectResolution();
    QSizeF projectSize();
    vxGraphics preset() const { return chosenPreset; }
    vxGraphics strokesGroup() const { return strokes; }
    vxGraphics picture() const { return pict; }
    QImage sourceImage() const { return source; }
    QString sourcePath() const { return path; }

    void slideToPage(int index, int direction);
    void slideToWidget(QWidget *page, int direction);
    bool isSliding() const { return sliding; }
    PresetsFrame *presetsFrame() const;

    // The page pixel size the form asks for when it is within the picture bounds; empty
    // otherwise.
    QSize pagePixels();

    bool newProject;
    bool imageChosen = false;

    void accept() override;
    void reject() override;

    // Switch the mode after construction. The form has no buttons for them (the constructor's
    // argument chooses the mode), so they are plain operations: as slots, the form's connection
    // by name would look for those buttons.
    void on_buttonAddToExistingProject_clicked(bool);
    void on_buttonCreateNewProject_clicked(bool);

    // The settings key of the folder the image dialog opens in.
    static const QString SourceImagePathKey;

signals:
    void animationFinished();

public slots:
    void animationDoneSlot();
    void on_backButton_clicked();
    void on_nextButton_clicked();
    void on_finishButton_clicked();
    void on_iconSizeSlider_sliderMoved(int position);
    void _preset_canceled();
    void _preset_selected(vxGraphics preset);
    void _parameters_changed();
    void _page_num_enabled(int page, bool enabled);
    void _image_select();
    void _update_geometry();
    void on_dropLabel_linkActivated(const QString &);
    void on_intervalEdit_valueChanged(double);
    void on_thicknessEdit_valueChanged(double);
    void on_angleEdit_valueChanged(double);
    void on_navbtnPresets_clicked(bool);
    void on_navbtnParameters_clicked(bool);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The document picture of an addition: the image drawn over a white picture of its own page
    // size at the form's resolution; null (and the user told) when that picture is too large.
    vxGraphics pictureOnWhitePage(const QImage &image, double factor);
    // The chosen preset follows the tile drawn as current in the shown tab of the presets.
    void followShownPreset();
    void showPicture();
    void setFormEnabled(bool enabled);

    Ui::ProjectWizard *ui;
    ProjectWizardAskers ask;
    QImage source;
    vxGraphics pict;
    QString path;
    vxGraphics chosenPreset;
    vxGraphics strokes;
    int lastPage = 99999;
    bool sliding = false;
    int slideDuration = 500;
    int slideEasing = 10; // QEasingCurve::OutQuart
    int pageBefore = 0;
    int pageAfter = 0;
    QPoint positionBefore;
    QButtonGroup *dots = nullptr;
    QParallelAnimationGroup *slide = nullptr;
};

// Registers the wizard as the one the project handler runs for its wizard requests. The program
// calls it at start-up; safe to call more than once.
void registerProjectWizard();
