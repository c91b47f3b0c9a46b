#pragma once

// One event of the real-time hub, and the failures of its client. The hub speaks the Mercure
// protocol over server-sent events: an event is a block of "field: value" lines ended by a blank
// line.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace tarvik {

struct MercureEvent
{
    QString id;
    // Each "data" line's value followed by "\n".
    QString data;
    QString type = QStringLiteral("message");
    // The "retry" field in milliseconds; 0 when absent or not a decimal integer.
    qint64 retry = 0;

    // `MercureEvent.raw`: the event of one block (the text before its blank line).
    static MercureEvent raw(const QString &block);
    // The same from the block's lines, already split.
    static MercureEvent fromLines(const QStringList &lines);

    QString toString() const;

    friend bool operator==(const MercureEvent &, const MercureEvent &) = default;
};

// The field name and value of one event line: the name before the first ":", the value after it
// without one leading space. Empty name for an empty line and for a comment (":" first).
struct EventField
{
    QStringView name;
    QStringView value;
};
EventField splitEventLine(QStringView line);
// A "retry" value: decimal digits only, else none; past 64 bits, the largest qint64.
std::optional<qint64> parseRetry(QStringView value);

// What the lines of one block say: the event they make and which fields they set.
struct BlockFields
{
    MercureEvent event;
    bool hasData = false;
    // The last "id" line's value that holds no U+0000, when the block has one.
    std::optional<QString> id;
    // The last "retry" line that holds a decimal integer.
    std::optional<qint64> retry;
};
BlockFields readBlockLines(const QStringList &lines);

class MercureException : public std::runtime_error
{
public:
    explicit MercureException(const QString &text)
        : std::runtime_error(text.toStdString()), m_text(text)
    { }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The request cannot be built: no topic, or a hub address that is not an absolute http(s)
// address (plain HTTP only to this machine).
class MercureRequestException : public MercureException
{
public:
    MercureRequestException(QString hub, QStringList topics, const QString &text)
        : MercureException(text), m_hub(std::move(hub)), m_topics(std::move(topics))
    { }
    const QString &hub() const { return m_hub; }
    const QStringList &topics() const { return m_topics; }

private:
    QString m_hub;
    QStringList m_topics;
};

// The hub answered with another status than 200.
class MercureResponseException : public MercureException
{
public:
    MercureResponseException(int status, QUrl url)
        : MercureException(QStringLiteral("Mercure: Connection failed with %1 status code for %2")
                                   .arg(status)
                                   .arg(QString::fromUtf8(url.toEncoded()))),
          m_status(status), m_url(std::move(url))
    { }
    int status() const { return m_status; }
    const QUrl &url() const { return m_url; }

private:
    int m_status;
    QUrl m_url;
};

// The hub answered 200 with another content type than "text/event-stream".
class MercureContentTypeException : public MercureException
{
public:
    MercureContentTypeException(QString contentType, QUrl url)
        : MercureException(QStringLiteral("Mercure: Response content-type is %1 while "
                                          "\"text/event-stream\" was expected for %2")
                                   .arg(contentType, QString::fromUtf8(url.toEncoded()))),
          m_contentType(std::move(contentType)), m_url(std::move(url))
    { }
    const QString &contentType() const { return m_contentType; }

private:
    QString m_contentType;
    QUrl m_url;
};

} // namespace tarvik
