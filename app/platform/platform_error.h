#pragma once

#include <QString>

#include <exception>

namespace tarvik {

// A failure reported by a native service (a device that went away, a store that refused, a
// camera that cannot start). `code` is the service's own short name for the failure.
class PlatformError : public std::exception
{
public:
    PlatformError(QString code, QString description)
        : m_code(std::move(code)), m_description(std::move(description)),
          m_what((m_code + QStringLiteral(": ") + m_description).toUtf8())
    { }

    const QString &code() const { return m_code; }
    const QString &description() const { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_code;
    QString m_description;
    QByteArray m_what;
};

} // namespace tarvik
