#pragma once

#include "model/LogCategories.h"

#include <QStringList>
#include <QtGlobal>

// Collects the lines the program's log echoes while it lives. The echo is debug output of the
// "tessarin.log" category, off by default, so the capture turns it on for its lifetime.
class LogCapture
{
public:
    LogCapture()
    {
        sink = &lines;
        wasOn = lcLog().isDebugEnabled();
        const_cast<QLoggingCategory &>(lcLog()).setEnabled(QtDebugMsg, true);
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                if (type == QtDebugMsg && sink && qstrcmp(context.category, "tessarin.log") == 0)
                    sink->append(text);
            });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        const_cast<QLoggingCategory &>(lcLog()).setEnabled(QtDebugMsg, wasOn);
        sink = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    bool contains(const QString &part) const
    {
        for (const QString &line : lines) {
            if (line.contains(part))
                return true;
        }
        return false;
    }

    QStringList lines;

private:
    static inline QStringList *sink = nullptr;
    QtMessageHandler previous = nullptr;
    bool wasOn = false;
};
