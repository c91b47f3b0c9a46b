#pragma once

#include <QObject>
#include <QString>

namespace tarvik {

// The text of a field, owned by whoever gives it to the field: the owner reads and writes it,
// the field shows it and writes the user's edits into it.
class TextController final : public QObject
{
    Q_OBJECT
public:
    explicit TextController(QObject *parent = nullptr) : QObject(parent) { }
    explicit TextController(QString text, QObject *parent = nullptr)
        : QObject(parent), m_text(std::move(text))
    { }

    QString text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        Q_EMIT textChanged(m_text);
    }
    void clear() { setText(QString()); }

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    QString m_text;
};

} // namespace tarvik
