#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>

// Records the Qt messages of every thread while it lives, as "type|category|text" lines, and
// still passes them on to the handler that was installed before (so they reach the terminal as
// usual). Only messages that are enabled are seen: a category's debug lines that are off never
// reach a handler, which is what a user's terminal shows too.
class MessageRecord
{
public:
    MessageRecord()
    {
        current() = this;
        previous = qInstallMessageHandler(&MessageRecord::handle);
    }
    ~MessageRecord()
    {
        qInstallMessageHandler(previous);
        current() = nullptr;
    }
    MessageRecord(const MessageRecord &) = delete;
    MessageRecord &operator=(const MessageRecord &) = delete;

    QStringList lines() const
    {
        QMutexLocker locker(&mutex);
        return recorded;
    }
    // The lines below a warning: debug and info.
    QStringList chatter() const
    {
        QStringList found;
        for (const QString &line : lines()) {
            if (line.startsWith(QLatin1String("debug|")) || line.startsWith(QLatin1String("info|")))
                found << line;
        }
        return found;
    }
    QStringList containing(const QString &text) const
    {
        return lines().filter(text);
    }

private:
    static MessageRecord *&current()
    {
        static MessageRecord *record = nullptr;
        return record;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        MessageRecord *record = current();
        if (!record)
            return;
        static const char *const names[] = {"debug", "warning", "critical", "fatal", "info"};
        const QString line = QStringLiteral("%1|%2|%3")
                                 .arg(QLatin1String(type <= QtInfoMsg ? names[type] : "other"),
                                      QLatin1String(context.category ? context.category : ""),
                                      text);
        {
            QMutexLocker locker(&record->mutex);
            record->recorded << line;
        }
        if (record->previous)
            record->previous(type, context, text);
        else if (type != QtDebugMsg && type != QtInfoMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    }

    mutable QMutex mutex;
    QStringList recorded;
    QtMessageHandler previous = nullptr;
};
