/*
 * Sets up the start page and turns a plain click on either label, or an activated link in one,
 * into the hub's request for the wizard.
 */
#include "app/WelcomePage.h"

#include "app/FormResources.h"
#include "model/vEnvironment.h"

#include <QEvent>

WelcomePage::WelcomePage(QWidget *parent) : QFrame(parent)
{
    initFormResources();
    setupUi(this);
    setAcceptDrops(true);
    setMouseTracking(true);
    // The labels exist from setupUi on, so the filter has to be installed after it.
    label->installEventFilter(this);
    label_2->installEventFilter(this);
}

WelcomePage::~WelcomePage() = default;

bool WelcomePage::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mouseMoved = false;
        // Returning true keeps press, move and release from the labels themselves; other events
        // pass through.
        return true;
    case QEvent::MouseMove:
        mouseMoved = true;
        return true;
    case QEvent::MouseButtonRelease:
        if (!mouseMoved)
            emit vEnvironment::instance()->actionWizardRequest(true);
        return true;
    default:
        return false;
    }
}

void WelcomePage::on_label_linkActivated(const QString &)
{
    emit vEnvironment::instance()->actionWizardRequest(true);
}

void WelcomePage::on_label_2_linkActivated(const QString &)
{
    emit vEnvironment::instance()->actionWizardRequest(true);
}
