#pragma once

// The request of one hub connection: its address (the hub address with one "topic" parameter per
// topic) and its headers.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tarvik {

// Percent-encodes every character but A-Z a-z 0-9 - _ . ! ~ * ' ( ) as the %XX escapes of its
// UTF-8 bytes.
QString encodeUriComponent(const QString &text);

struct MercureRequest
{
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    // `MercureRequest.build`: hub + "?" + "topic=<encoded>" joined by "&". Throws
    // MercureRequestException for an empty topic list, an address that does not parse, has no
    // host or no absolute path, or is not HTTPS (plain HTTP passes only to this machine).
    static QUrl build(const QString &hub, const QStringList &topics);

    // In the order they are sent: Accept, Cache-Control, Keep-Alive, then Cookie and
    // Last-Event-ID when given (an empty id is sent as an empty value).
    static Headers headers(const std::optional<QByteArray> &cookie,
                           const std::optional<QString> &lastEventId);
};

} // namespace tarvik
