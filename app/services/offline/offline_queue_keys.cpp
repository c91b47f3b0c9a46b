/*
 * Joins ids with "-" into text keys and hands out local ids that rise throughout a run.
 * signatureKindOf takes the signature keys apart by position, so the order of their parts and its
 * section numbers must change together.
 */
#include "services/offline/offline_queue_keys.h"

#include <QUuid>

namespace tarvik::offline {

namespace {

// An empty tab id counts as none, so no key gets a stray trailing dash.
QString withTab(QString key, const std::optional<QString> &tabId)
{
    if (tabId && !tabId->isEmpty())
        key += QLatin1Char('-') + *tabId;
    return key;
}

// With last at 1000, a clock still at 1000 gives 1001, and one set back to 990 then gives 1002.
qint64 unique(qint64 now, qint64 &last)
{
    last = now > last ? now : last + 1;
    return last;
}

} // namespace

QString validationKey(qint64 processId, qint64 stepId, const std::optional<QString> &tabId)
{
    return withTab(QStringLiteral("%1-%2").arg(processId).arg(stepId), tabId)
            + QStringLiteral("-validated");
}

QString fileKey(qint64 processId, qint64 elementId, qint64 fileId)
{
    return QStringLiteral("%1-%2-%3").arg(processId).arg(elementId).arg(fileId);
}

QString elementSignatureKey(qint64 processId, qint64 elementId, const std::optional<QString> &tabId)
{
    return withTab(QStringLiteral("%1-element-%2").arg(processId).arg(elementId), tabId);
}

QString stepSignatureKey(qint64 processId, qint64 stepId, const std::optional<QString> &tabId)
{
    return withTab(QStringLiteral("%1-step-%2").arg(processId).arg(stepId), tabId);
}

std::optional<SignatureKind> signatureKindOf(const QString &key)
{
    bool processIsNumber = false;
    bool idIsNumber = false;
    // Only the success flags matter. "2500-element-31-p7" passes with its tab ignored; the file
    // key "2500-31-7" has numbers in both places too, but its middle part names no kind.
    key.section(QLatin1Char('-'), 0, 0).toLongLong(&processIsNumber);
    key.section(QLatin1Char('-'), 2, 2).toLongLong(&idIsNumber);
    if (!processIsNumber || !idIsNumber)
        return std::nullopt;
    const QString kind = key.section(QLatin1Char('-'), 1, 1);
    if (kind == u"element")
        return SignatureKind::element;
    if (kind == u"step")
        return SignatureKind::step;
    return std::nullopt;
}

QString routineImageKey(qint64 processId, qint64 elementId, qint64 localId)
{
    return fileKey(processId, elementId, localId);
}

QString readingImageKey(qint64 valueId)
{
    return QString::number(valueId);
}

QString assignmentKey(qint64 processId, qint64 elementId)
{
    return QStringLiteral("%1-%2").arg(processId).arg(elementId);
}

QString newCreationKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

qint64 nextLocalId(const Clock &clock)
{
    // Kept apart from the microsecond counter, whose far larger values would otherwise push these
    // ids out of the millisecond range.
    static qint64 last = 0;
    return unique(clock.nowMs(), last);
}

qint64 nextLocalMicroId(const Clock &clock)
{
    static qint64 last = 0;
    // The clock counts whole milliseconds, so repeats fill the last three digits: 5 ms gives 5000,
    // then 5001.
    return unique(clock.nowMs() * 1000, last);
}

} // namespace tarvik::offline
