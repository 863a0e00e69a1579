#pragma once

#include "presets/BuiltInPresets.h"
#include "presets/PresetKinds.h"
#include "presets/PresetTemplateData.h"
#include "presets/PresetsPackageData.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WriteBytes.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Acts on the next modal window of class T from inside its own event loop (a dialog run with
// exec() blocks the test until something closes it). Gives up after about ten seconds, so that a
// window that never comes leaves no timer behind.
template <class T> void whenModal(std::function<void(T *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        if (T *window = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(window);
        } else if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// The file's bytes; nothing for what is not a regular file (opening a FIFO would block).
inline QByteArray bytesOf(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A writable copy of a built-in package, with its preview pictures, at the path.
inline bool writeBuiltInCopy(const QString &name, const QString &path)
{
    vxGraphics package;
    if (!PresetsPackageData::load(builtInPackagePath(name), package))
        return false;
    const bool saved = PresetsPackageData::save(package, path, true);
    package->dispose();
    return saved;
}
