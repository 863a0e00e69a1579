#pragma once

#include "model/vxGraphics.h"

#include <QImage>
#include <QStringList>
#include <QWizardPage>

#include <functional>

class QLabel;

// The wizard page that picks the picture to hide: a link that opens a file dialog, drops of a
// picture file on the page, and a preview of the picture taken.
class HiddenImagePage : public QWizardPage
{
    Q_OBJECT
public:
    // Asks the user for files: parent, title, starting folder, filter. Replaceable so that
    // tests choose without a dialog.
    using FileChooser =
        std::function<QStringList(QWidget *, const QString &, const QString &, const QString &)>;

    explicit HiddenImagePage(QWidget *parent = nullptr);
    ~HiddenImagePage() override;

    // The chooser every page uses; null restores the file dialog.
    static void setFileChooser(FileChooser chooser);
    static QString startFolder();

    // The number under which the wizard announces drops for this page.
    void setPageNumber(int number) { pageNumber = number; }
    const QImage &image() const { return pageImage; }
    const vxGraphics &picture() const { return pagePicture; }
    // Loads a picture file within the size bounds of pictures; false leaves the page as it was.
    bool loadFile(const QString &path);

    QLabel *dropLabel;
    QLabel *dropHint;
    QLabel *preview;

    static const QString fileFilter;

public slots:
    void on_dropLabel_linkActivated(const QString &link);
    void _image_dropped_to_wizard(int page, const QImage &image);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void takeImage(const QImage &image);

    QImage pageImage;
    vxGraphics pagePicture;
    int pageNumber = 0;
};
