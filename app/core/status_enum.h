#pragma once

// The status field of every feature state. Compared by identity only: it is never stored or
// sent, so the order below may matter to nobody but readers of logs.

#include <QString>

namespace tarvik {

enum class StatusEnum {
    unknown,
    loading,
    uploaded,
    created,
    updated,
    removed,
    signed_, // "signed" is a C++ keyword
    returned,
    forwarded,
    notified,
    success,
    changed,
    validated,
    assigned,
    error,
    init,
    codeSuccess,
    codeError,
    synced,
    syncing,
    syncError,
    closeProcess,
    result,
    refreshing,
    refreshed,
};

// The value's name as written in the code ("codeSuccess"), for logs and test messages.
inline QString statusEnumName(StatusEnum status)
{
    switch (status) {
    case StatusEnum::unknown:
        return QStringLiteral("unknown");
    case StatusEnum::loading:
        return QStringLiteral("loading");
    case StatusEnum::uploaded:
        return QStringLiteral("uploaded");
    case StatusEnum::created:
        return QStringLiteral("created");
    case StatusEnum::updated:
        return QStringLiteral("updated");
    case StatusEnum::removed:
        return QStringLiteral("removed");
    case StatusEnum::signed_:
        return QStringLiteral("signed");
    case StatusEnum::returned:
        return QStringLiteral("returned");
    case StatusEnum::forwarded:
        return QStringLiteral("forwarded");
    case StatusEnum::notified:
        return QStringLiteral("notified");
    case StatusEnum::success:
        return QStringLiteral("success");
    case StatusEnum::changed:
        return QStringLiteral("changed");
    case StatusEnum::validated:
        return QStringLiteral("validated");
    case StatusEnum::assigned:
        return QStringLiteral("assigned");
    case StatusEnum::error:
        return QStringLiteral("error");
    case StatusEnum::init:
        return QStringLiteral("init");
    case StatusEnum::codeSuccess:
        return QStringLiteral("codeSuccess");
    case StatusEnum::codeError:
        return QStringLiteral("codeError");
    case StatusEnum::synced:
        return QStringLiteral("synced");
    case StatusEnum::syncing:
        return QStringLiteral("syncing");
    case StatusEnum::syncError:
        return QStringLiteral("syncError");
    case StatusEnum::closeProcess:
        return QStringLiteral("closeProcess");
    case StatusEnum::result:
        return QStringLiteral("result");
    case StatusEnum::refreshing:
        return QStringLiteral("refreshing");
    case StatusEnum::refreshed:
        return QStringLiteral("refreshed");
    }
    return QStringLiteral("unknown");
}

// The value's text form: "StatusEnum." followed by its name ("StatusEnum.codeSuccess").
inline QString statusEnumText(StatusEnum status)
{
    return QStringLiteral("StatusEnum.") + statusEnumName(status);
}

// The status of the NFC check reading of the activity capture; every NFC element and icon
// starts with `unknow` (spelt so).
enum class NfcStatusEnum {
    unknow,
};

// "NfcStatusEnum." followed by the value's name.
inline QString nfcStatusEnumText(NfcStatusEnum status)
{
    switch (status) {
    case NfcStatusEnum::unknow:
        break;
    }
    return QStringLiteral("NfcStatusEnum.unknow");
}

} // namespace tarvik
