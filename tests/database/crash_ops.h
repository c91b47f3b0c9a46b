#pragma once

// The fixed sequence of operations the crash writer performs, and its expected box contents.
// Operation i either stores entries followed by the counter "n" = i in one append (a few, or for
// every tenth a large batch of several hundred kilobytes, where the writer spends most of its
// time), or deletes one key. Applying an operation twice gives the same contents, so a writer
// restarted after a kill continues from the stored counter.

#include "test_entities.h"

#include <map>

namespace tarvik::testing::crash {

inline bool isDeletion(int i)
{
    return i % 10 == 9;
}

inline MapKey deletedKey(int i)
{
    return MapKey(qint64((i * 7) % 300));
}

inline bool isLarge(int i)
{
    return i % 10 == 4;
}

inline constexpr int kLargeEntries = 3000;

inline ValueMap entriesOf(int i)
{
    ValueMap m;
    if (isLarge(i)) {
        const QString text
                = QStringLiteral("batch %1 ").arg(i).leftJustified(100, QLatin1Char('.'));
        for (int k = 0; k < kLargeEntries; ++k)
            m.insert(QStringLiteral("large-%1").arg(k), text);
        m.insert("n", i);
        return m;
    }
    const qint64 key = (qint64(i) * 7919) % 300;
    if (i % 4 == 0)
        m.insert(key, Value::fromRecord(sample(i)));
    else
        m.insert(key, QString(10 + (i * 37) % 400, QChar(QLatin1Char('a' + i % 26))));
    if (i % 3 == 0)
        m.insert(QStringLiteral("text-%1").arg(i % 40), ValueList{i, QStringLiteral("x")});
    m.insert("n", i);
    return m;
}

// Box contents after operations 0 to last, as a key-ordered map of key text to value.
class Model
{
public:
    void apply(int i)
    {
        if (isDeletion(i)) {
            m_entries.erase(name(deletedKey(i)));
            return;
        }
        for (const auto &[key, value] : entriesOf(i))
            m_entries[name(key)] = value;
    }
    const std::map<QString, Value> &entries() const { return m_entries; }
    static QString name(const MapKey &k)
    {
        return k.isInt() ? QStringLiteral("#%1").arg(k.toInt()) : k.toText();
    }

private:
    std::map<QString, Value> m_entries;
};

} // namespace tarvik::testing::crash
