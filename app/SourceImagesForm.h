#pragma once

#include "model/vxGraphics.h"

#include <QDialog>
#include <QPair>
#include <QTimer>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;

// Shows a picture reduced to one colour channel and blurred, as the controls below it say, and
// keeps that prepared copy as its result.
class ImageForm : public QWidget
{
    Q_OBJECT

public:
    explicit ImageForm(QWidget *parent = nullptr);

    // The processing pair is (channel, blur radius): channel 0 keeps the colours, 1 red, 2 green,
    // 3 blue; a radius of 0 is no blur. A picture handed `asItIs` is delivered unchanged while
    // the controls show its own processing; otherwise every result is a processed copy.
    // A picture the form prepared links the picture it was made from under `OriginalLink`, so
    // opened again it is prepared anew from that one: blurring a blurred copy would add up the
    // blurs and lose the colours a channel dropped.
    void setPicture(const vxGraphics &picture, QPair<int, int> processing, bool asItIs = true);
    static constexpr quint32 OriginalLink = 0x11000110u;
    // The unprocessed picture a prepared one was made from; the picture itself when it has none.
    static vxGraphics originalOf(const vxGraphics &picture);
    void reset();
    void refresh();
    // The prepared picture; a slider drag still waiting to be shown is prepared first.
    vxGraphics result();
    const vxGraphics &source() const { return sourcePicture; }
    bool refreshPending() const { return sliderDelay.isActive(); }
    int refreshCount() const { return refreshes; }

    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QLabel *imageLabel = nullptr;
    QSlider *horizontalSlider = nullptr;
    QLabel *label = nullptr;
    QComboBox *channelCombo = nullptr;

public slots:
    void on_horizontalSlider_sliderMoved(int);
    void on_channelCombo_currentIndexChanged(int);

private:
    vxGraphics sourcePicture;
    vxGraphics resultPicture;
    // The picture handed over with its pair, until a load replaces it: a picture that already
    // carries its processing is delivered as it is, not processed a second time.
    QPair<int, int> handedPair{-1, -1};
    vxGraphics handedPicture;
    // A slider drag sends a move per pixel; the blur of a large picture takes longer than that,
    // so moves restart this delay and only the last one is shown.
    QTimer sliderDelay;
    bool settingUp = false;
    int refreshes = 0;
};

// The modal dialog in which one engraving pass's picture (continuity, bas-relief, thickness,
// dashes) is prepared: loaded from a file, reduced to a channel and blurred. It never touches the
// document; its caller links the result.
class SourceImagesForm : public QDialog
{
    Q_OBJECT

public:
    explicit SourceImagesForm(QWidget *parent = nullptr);

    void setPicture(const vxGraphics &picture, QPair<int, int> processing);
    // Empty after Reset.
    vxGraphics result() const { return imageForm->result(); }
    const vxGraphics &currentPicture() const { return current; }

    // Asks for the picture file to load (title, start folder, filter); an empty answer cancels.
    // Tests replace it.
    static std::function<QString(QWidget *parent, const QString &title, const QString &folder,
                                 const QString &filter)>
        askImageFile;
    static const QString imageFilter;
    // The folder the Load dialog opens in: "source_image_path" when it names a folder, else home.
    static QString startFolder();

    ImageForm *imageForm = nullptr;
    QPushButton *resetButton = nullptr;
    QPushButton *loadButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *applyButton = nullptr;

public slots:
    void on_applyButton_clicked();
    void on_cancelButton_clicked();
    void on_resetButton_clicked();
    void on_loadButton_clicked();

private:
    vxGraphics current;
};
