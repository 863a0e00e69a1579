#include "app/DlgAbout.h"

#include "ui_DlgAbout.h"

#include <QSysInfo>

DlgAbout::DlgAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::CustomizeWindowHint),
      ui(new Ui::DlgAbout)
{
    ui->setupUi(this);
    setFixedSize(size());
    ui->labelVersion->setText(
        QStringLiteral("%1 %2 %3")
            .arg(QStringLiteral("Tessarin"), QStringLiteral("2.1"), platformName()));
    ui->labelBuild->setText(tr("Build %1").arg(QStringLiteral("17052017")));
    // Clicks on the texts must reach the dialog, or a click on them would not close it.
    for (QLabel *text : {ui->labelVersion, ui->labelBuild, ui->labelCopyright})
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
}

DlgAbout::~DlgAbout() = default;

QString DlgAbout::platformName()
{
    // The kernel type names the family ("linux", "darwin", "winnt"); the product type is the
    // distribution, which says less about the build the user is running.
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("winnt"))
        return QStringLiteral("Windows");
    if (kernel == QLatin1String("darwin"))
        return QStringLiteral("macOS");
    if (kernel == QLatin1String("linux"))
        return QStringLiteral("Linux");
    return kernel.isEmpty() ? QSysInfo::prettyProductName() : kernel;
}

void DlgAbout::mousePressEvent(QMouseEvent *event)
{
    pressed = true;
    QDialog::mousePressEvent(event);
}

void DlgAbout::mouseMoveEvent(QMouseEvent *event)
{
    pressed = false;
    QDialog::mouseMoveEvent(event);
}

void DlgAbout::mouseReleaseEvent(QMouseEvent *event)
{
    QDialog::mouseReleaseEvent(event);
    if (pressed) {
        pressed = false;
        close();
    }
}
