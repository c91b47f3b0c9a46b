#pragma once

// The fixed sequence of operations the crash writer performs, and its expected box contents.
// Operation i either stores a few entries followed by the counter "n" = i in one append, or
// deletes one key. Applying an operation twice gives the same contents, so a writer restarted
// after a kill continues from the stored counter. A kill can tear an append between frames, so
// the counter comes last: when it is there, the whole operation is.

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

inline ValueMap entriesOf(int i)
{
    ValueMap m;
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
    void apply(int i) { applyFrames(i, frameCount(i)); }
    // The first `count` frames of operation i, as a torn append leaves them.
    void applyFrames(int i, qsizetype count)
    {
        if (isDeletion(i)) {
            if (count > 0)
                m_entries.erase(name(deletedKey(i)));
            return;
        }
        const ValueMap entries = entriesOf(i);
        for (qsizetype f = 0; f < count && f < entries.size(); ++f)
            m_entries[name(entries.entries().at(f).first)] = entries.entries().at(f).second;
    }
    static qsizetype frameCount(int i) { return isDeletion(i) ? 1 : entriesOf(i).size(); }
    const std::map<QString, Value> &entries() const { return m_entries; }
    static QString name(const MapKey &k)
    {
        return k.isInt() ? QStringLiteral("#%1").arg(k.toInt()) : k.toText();
    }

private:
    std::map<QString, Value> m_entries;
};

} // namespace tarvik::testing::crash
