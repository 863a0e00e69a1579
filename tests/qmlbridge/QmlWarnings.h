#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace bridgetest {

// Collects every warning Qt reports while alive (QML errors arrive as warnings), so that a test
// fails on any of them.
class QmlWarnings
{
public:
    QmlWarnings() { previous = qInstallMessageHandler(&QmlWarnings::handle); }
    ~QmlWarnings() { qInstallMessageHandler(previous); }
    static QStringList take()
    {
        QMutexLocker lock(&mutex());
        return std::exchange(list(), {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        QMutexLocker lock(&mutex());
        list().append(text);
    }
    static QStringList &list()
    {
        static QStringList messages;
        return messages;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    QtMessageHandler previous = nullptr;
};

} // namespace bridgetest
