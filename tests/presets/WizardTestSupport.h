#pragma once

#include "WizardFixtures.h"

#include "model/DocumentData.h"
#include "model/vEnvironment.h"
#include "presets/ProjectWizard.h"
#include "tests/model/DocumentLink.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

// What a wizard asked the user, and the files its image dialog answers.
struct WizardAsked
{
    QStringList warnings;
    QStringList folders; // where each image dialog opened
    QStringList answer;  // the files the image dialog gives back

    ProjectWizardAskers askers()
    {
        ProjectWizardAskers askers;
        askers.warn = [this](QWidget *, const QString &text) { warnings << text; };
        askers.chooseImageFiles = [this](QWidget *, const QString &folder) {
            folders << folder;
            return answer;
        };
        return askers;
    }
};

// A wizard shown (not modally) with askers of the test.
struct ShownWizard
{
    explicit ShownWizard(bool newProject) : wizard(std::make_unique<ProjectWizard>(newProject))
    {
        wizard->setAskers(asked.askers());
        wizard->show();
        exposed = QTest::qWaitForWindowExposed(wizard.get());
    }

    ProjectWizard *operator->() const { return wizard.get(); }
    template <class T> T *child(const char *name) const
    {
        return wizard->findChild<T *>(QLatin1String(name));
    }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QToolButton *dot(const char *name) const { return child<QToolButton>(name); }
    QDoubleSpinBox *field(const char *name) const { return child<QDoubleSpinBox>(name); }
    int resolution() const { return child<QSpinBox>("resolutionDPI")->value(); }
    bool shown(const char *name) const
    {
        const QWidget *widget = wizard->findChild<QWidget *>(QLatin1String(name));
        return widget && !widget->isHidden();
    }
    int page() const { return child<QStackedWidget>("stackedWidget")->currentIndex(); }

    WizardAsked asked;
    std::unique_ptr<ProjectWizard> wizard;
    bool exposed = false;
};

// A drag entering the widget and dropping there, as the platform's drag loop would send them
// (QDrag::exec blocks under Xvfb). True when the drop was taken.
inline bool dropOn(QWidget *target, const QMimeData &data)
{
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

inline bool dropFiles(QWidget *target, const QStringList &paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    return dropOn(target, data);
}
