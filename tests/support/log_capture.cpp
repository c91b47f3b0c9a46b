/*
 * Swaps Qt's process-wide message handler for one that gathers messages in a single list, shared
 * by the LogCapture objects alive at the same time. A count of those objects decides when the
 * handler goes in and when the earlier one comes back.
 */
#include "support/log_capture.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

namespace tarvik::testing {

namespace {

struct Captured
{
    QMutex mutex;
    QStringList lines;
    QtMessageHandler previous = nullptr;
    int owners = 0;
};

Captured &captured()
{
    static Captured c;
    return c;
}

void record(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    Captured &c = captured();
    QMutexLocker lock(&c.mutex);
    // A message without a category is filed under "default", which keeps the prefix that
    // messages() searches for.
    c.lines.append(QString::fromUtf8(context.category ? context.category : "default")
                   + QStringLiteral(": ") + message);
}

} // namespace

LogCapture::LogCapture()
{
    Captured &c = captured();
    // Only the first capture clears the list and installs the handler; a nested one goes on with
    // the lines already gathered.
    if (c.owners++ == 0) {
        c.lines.clear();
        QLoggingCategory::setFilterRules(QStringLiteral("tarvik.*.debug=true"));
        c.previous = qInstallMessageHandler(&record);
    }
}

LogCapture::~LogCapture()
{
    Captured &c = captured();
    if (--c.owners == 0) {
        qInstallMessageHandler(c.previous);
        QLoggingCategory::setFilterRules(QString());
    }
}

const QStringList &LogCapture::lines() const
{
    return captured().lines;
}

QStringList LogCapture::messages(const char *category) const
{
    const QString prefix = QString::fromUtf8(category) + QStringLiteral(": ");
    QStringList out;
    for (const QString &line : captured().lines) {
        if (line.startsWith(prefix))
            out.append(line.mid(prefix.size()));
    }
    return out;
}

void LogCapture::clear()
{
    Captured &c = captured();
    QMutexLocker lock(&c.mutex);
    c.lines.clear();
}

} // namespace tarvik::testing
