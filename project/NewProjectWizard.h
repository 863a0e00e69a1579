#pragma once

#include "model/vxGraphics.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

// What the project handler asks of the new-project wizard. The wizard lives in a layer above the
// handler, which registers its maker at start-up; until one is registered the handler has no
// wizard to run and answers the wizard requests with nothing.
//
// GUI thread only.
class vNewProjectWizard
{
public:
    virtual ~vNewProjectWizard() = default;

    // Filled in before the wizard runs: a picture the caller already has (it does not count as
    // one the user put in), the open document's page with whether a picture came along.
    virtual void setImage(const QImage &image) = 0;
    virtual void setProjectParams(const QSizeF &sizeMm, int dpi, bool keepAspect) = 0;
    virtual void setTitle(const QString &title) = 0;

    // Shows the wizard modally; true when the user accepted it.
    virtual bool run() = 0;

    // Read after acceptance. A new project, or an addition to the open document.
    virtual bool isNewProject() const = 0;
    // Whether the user dropped or chose a picture in the wizard.
    virtual bool isImageChosen() const = 0;
    // The chosen preset, null when none, and new copies of its templates in order.
    virtual vxGraphics preset() const = 0;
    virtual QList<vxGraphics> presetTemplates() const = 0;
    virtual QSizeF projectSize() = 0;
    virtual int projectResolution() = 0;
    // The source picture mapped onto the page in points.
    virtual vxGraphics placedPicture() = 0;
    // The group whose interval, thickness and rotation multipliers the new form takes.
    virtual vxGraphics strokesGroup() const = 0;
};

using NewProjectWizardMaker = std::function<std::unique_ptr<vNewProjectWizard>(bool newProject)>;

// Replaces the registered maker (an empty function removes it).
void setNewProjectWizardMaker(NewProjectWizardMaker maker);
// A new wizard from the registered maker, null when there is none.
std::unique_ptr<vNewProjectWizard> makeNewProjectWizard(bool newProject);
