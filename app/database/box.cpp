#include "database/box.h"

#include "core/log.h"
#include "database/box_frame.h"

#include <QDebug>
#include <QDir>
#include <QMetaMethod>

#include <algorithm>

namespace tarvik {

// ---- BoxKind ----

bool BoxKind::accepts(const Value &value) const
{
    switch (m_shape) {
    case Shape::Untyped:
        return true;
    case Shape::Texts:
        return value.isText();
    case Shape::Records:
        if (value.isNull())
            return m_nullAllowed;
        return value.isRecord() && value.toRecord().type() == m_type;
    case Shape::RecordLists:
        if (!value.isList())
            return false;
        for (const Value &e : value.toList()) {
            if (!e.isRecord() || e.toRecord().type() != m_type)
                return false;
        }
        return true;
    }
    return false;
}

std::string BoxKind::describe() const
{
    switch (m_shape) {
    case Shape::Untyped:
        return "untyped";
    case Shape::Texts:
        return "texts";
    case Shape::Records:
        return std::string("records of ") + m_type.name() + (m_nullAllowed ? " or null" : "");
    case Shape::RecordLists:
        return std::string("lists of ") + m_type.name();
    }
    return "?";
}

// ---- BoxPaths ----

BoxPaths::BoxPaths(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    const QString base = name.toLower();
    data = dir.filePath(base + QLatin1String(kDataExtension));
    compaction = data + QLatin1Char('c');
    lock = dir.filePath(base + QLatin1String(".lock"));
}

// ---- opening ----

Box::Box(QString name, BoxKind kind, const TypeCodec &codec, BoxPaths paths)
    : m_name(std::move(name)), m_kind(kind), m_codec(codec), m_paths(std::move(paths))
{ }

Box::~Box()
{
    close();
}

std::unique_ptr<Box> Box::open(const QString &folder, const QString &name, BoxKind kind,
                               const TypeCodec &codec)
{
    if (!QDir().mkpath(folder))
        throw StoreIoError("cannot create the store folder " + folder.toStdString());
    std::unique_ptr<Box> box(new Box(name, kind, codec, BoxPaths(folder, name)));
    const BoxPaths &paths = box->m_paths;

    // The lock comes first: a second instance must not touch the files of a box another one
    // holds, not even its compaction file.
    box->m_lock = BoxLock::take(paths.lock);

    try {
        if (BoxFile::exists(paths.data)) {
            BoxFile::removeIfExists(paths.compaction);
        } else if (BoxFile::exists(paths.compaction)) {
            BoxFile::rename(paths.compaction, paths.data);
            qCInfo(lcStore).noquote() << "Box" << name << "restored from its compaction file";
        }
        box->m_file.open(paths.data, true);
        box->load();
    } catch (...) {
        box->close();
        throw;
    }
    return box;
}

void Box::load()
{
    const BoxFile::Contents data = m_file.contents();
    FrameParser parser(data.data(), data.size(), m_codec);
    Frame frame;
    while (parser.next(frame)) {
        Slot slot{std::move(frame.value), frame.offset, frame.length};
        if (frame.key.isInt()) {
            const quint32 k = quint32(frame.key.toInt());
            if (frame.deletion) {
                m_dead += qint64(m_ints.erase(k));
            } else {
                // Keys written in ascending order land at the end: the hint makes that O(1).
                const auto before = m_ints.size();
                auto it = m_ints.try_emplace(m_ints.end(), k);
                if (m_ints.size() == before)
                    ++m_dead;
                it->second = std::move(slot);
            }
            m_nextKey = std::max(m_nextKey, qint64(k) + 1);
        } else {
            if (frame.deletion) {
                m_dead += qint64(m_texts.erase(frame.key.toText()));
            } else {
                const auto before = m_texts.size();
                auto it = m_texts.try_emplace(m_texts.end(), frame.key.toText());
                if (m_texts.size() == before)
                    ++m_dead;
                it->second = std::move(slot);
            }
        }
    }
    m_end = parser.stopOffset();
    if (parser.stoppedEarly()) {
        m_file.truncate(m_end);
        qCInfo(lcStore).noquote() << "Box" << m_name << "had a damaged end: cut back from"
                                  << data.size() << "to" << m_end << "bytes";
    }
}

void Box::close()
{
    m_file.close();
    m_lock.release();
}

BoxLock Box::closeKeepingLock()
{
    m_file.close();
    return std::move(m_lock);
}

// ---- reads ----

Box::Slot *Box::slotFor(const MapKey &key)
{
    if (key.isInt()) {
        if (key.toInt() < 0 || key.toInt() > qint64(std::numeric_limits<quint32>::max()))
            return nullptr;
        auto it = m_ints.find(quint32(key.toInt()));
        return it == m_ints.end() ? nullptr : &it->second;
    }
    if (!key.isText())
        return nullptr; // no box holds a key of another kind
    auto it = m_texts.find(key.toText());
    return it == m_texts.end() ? nullptr : &it->second;
}

const Box::Slot *Box::slotFor(const MapKey &key) const
{
    return const_cast<Box *>(this)->slotFor(key);
}

const Value *Box::find(const MapKey &key) const
{
    const Slot *slot = slotFor(key);
    return slot ? &slot->value : nullptr;
}

Value Box::get(const MapKey &key, const Value &def) const
{
    const Value *v = find(key);
    return v ? *v : def;
}

QList<MapKey> Box::keys() const
{
    QList<MapKey> out;
    out.reserve(size());
    forEach([&out](MapKey key, const Value &) { out.append(std::move(key)); });
    return out;
}

ValueList Box::values() const
{
    ValueList out;
    out.reserve(size());
    forEach([&out](const MapKey &, const Value &v) { out.append(v); });
    return out;
}

// ---- writes ----

namespace {
// All writes run on the one event loop and finish before returning, so one buffer serves every
// box; a box does not keep the memory of its largest write.
QByteArray &frameBuffer()
{
    thread_local QByteArray buffer;
    return buffer;
}

void releaseLargeFrameBuffer()
{
    if (frameBuffer().capacity() > (8 << 20))
        frameBuffer() = QByteArray();
}
} // namespace

void Box::ensureWritable() const
{
    if (!m_file.isOpen())
        throw StoreIoError("box " + m_name.toStdString() + " is closed");
}

void Box::write(std::vector<Change> &changes)
{
    ensureWritable();
    if (changes.empty())
        return;

    // 1. Encode everything first: a value no rule covers writes nothing and changes nothing.
    QByteArray &buffer = frameBuffer();
    buffer.resize(0);
    std::vector<quint32> lengths;
    lengths.reserve(changes.size());
    {
        BinaryWriter w(buffer, BinaryWriter::Ahead{});
        for (const Change &c : changes) {
            if (!c.deletion && !m_kind.accepts(c.value))
                throw StoreEncodeError("box " + m_name.toStdString() + " holds " + m_kind.describe()
                                       + ", not " + c.value.typeName());
            lengths.push_back(appendFrame(w, c.key, c.deletion ? nullptr : &c.value, m_codec));
        }
    }

    // 2. Apply to memory, keeping what is needed to undo it.
    struct Undo
    {
        std::optional<Slot> old;
    };
    std::vector<Undo> undo(changes.size());
    const qint64 deadBefore = m_dead;
    const qint64 nextKeyBefore = m_nextKey;
    qint64 offset = m_end;
    for (size_t i = 0; i < changes.size(); ++i) {
        Change &c = changes[i];
        if (c.key.isInt())
            m_nextKey = std::max(m_nextKey, c.key.toInt() + 1);
        Slot *slot = slotFor(c.key);
        if (slot) {
            undo[i].old = std::move(*slot);
            ++m_dead;
        }
        if (c.deletion) {
            if (c.key.isInt())
                m_ints.erase(quint32(c.key.toInt()));
            else
                m_texts.erase(c.key.toText());
        } else {
            Slot fresh{std::move(c.value), offset, lengths[i]};
            if (slot)
                *slot = std::move(fresh);
            else if (c.key.isInt())
                m_ints.emplace(quint32(c.key.toInt()), std::move(fresh));
            else
                m_texts.emplace(c.key.toText(), std::move(fresh));
        }
        offset += lengths[i];
    }

    // 3. One append. On failure the file goes back to its length and memory to its state.
    try {
        m_file.writeAt(m_end, buffer.constData(), buffer.size());
    } catch (...) {
        try {
            m_file.truncate(m_end);
        } catch (const StoreIoError &) {
            // The next append overwrites from m_end anyway; a leftover tail fails its checksum.
        }
        for (size_t i = changes.size(); i-- > 0;) {
            const Change &c = changes[i];
            if (undo[i].old) {
                if (Slot *slot = slotFor(c.key))
                    *slot = std::move(*undo[i].old);
                else if (c.key.isInt())
                    m_ints.emplace(quint32(c.key.toInt()), std::move(*undo[i].old));
                else
                    m_texts.emplace(c.key.toText(), std::move(*undo[i].old));
            } else if (c.key.isInt()) {
                m_ints.erase(quint32(c.key.toInt()));
            } else {
                m_texts.erase(c.key.toText());
            }
        }
        m_dead = deadBefore;
        m_nextKey = nextKeyBefore;
        throw;
    }
    m_end = offset;
    releaseLargeFrameBuffer();

    static const QMetaMethod changedSignal = QMetaMethod::fromSignal(&Box::changed);
    if (isSignalConnected(changedSignal)) {
        for (Change &c : changes) {
            const Value *now = c.deletion ? nullptr : find(c.key);
            Q_EMIT changed(BoxEvent{std::move(c.key), now ? *now : Value(), c.deletion});
        }
    }

    compactIfDue();
}

QCoro::Task<void> Box::put(MapKey key, Value value)
{
    std::vector<Change> changes;
    changes.push_back(Change{std::move(key), std::move(value), false});
    write(changes);
    co_return;
}

QCoro::Task<void> Box::putAll(ValueMap entries)
{
    std::vector<Change> changes;
    changes.reserve(size_t(entries.size()));
    for (auto &[key, value] : entries)
        changes.push_back(Change{key, std::move(value), false});
    entries.clear();
    write(changes);
    co_return;
}

QCoro::Task<qint64> Box::add(Value value)
{
    const qint64 key = m_nextKey;
    std::vector<Change> changes;
    changes.push_back(Change{MapKey(key), std::move(value), false});
    write(changes);
    co_return key;
}

QCoro::Task<void> Box::deleteKey(MapKey key)
{
    std::vector<Change> changes;
    if (containsKey(key))
        changes.push_back(Change{std::move(key), Value(), true});
    write(changes);
    co_return;
}

QCoro::Task<void> Box::deleteAll(QList<MapKey> keys)
{
    std::vector<Change> changes;
    for (MapKey &key : keys) {
        if (!containsKey(key))
            continue;
        const bool repeated = std::any_of(changes.begin(), changes.end(),
                                          [&key](const Change &c) { return c.key == key; });
        if (!repeated)
            changes.push_back(Change{std::move(key), Value(), true});
    }
    write(changes);
    co_return;
}

QCoro::Task<int> Box::clear()
{
    ensureWritable();
    m_file.truncate(0);
    const QList<MapKey> removed = keys();
    m_ints.clear();
    m_texts.clear();
    m_end = 0;
    m_dead = 0;
    m_compactionRetryAt = 0;
    m_nextKey = 0;
    for (const MapKey &key : removed)
        Q_EMIT changed(BoxEvent{key, Value(), true});
    co_return int(removed.size());
}

// ---- compaction ----

void Box::compactIfDue()
{
    const qint64 live = size();
    if (m_dead <= 60)
        return;
    if (live > 0 && double(m_dead) / double(live) <= 0.15)
        return;
    if (m_dead < m_compactionRetryAt)
        return;
    try {
        compact();
        m_compactionRetryAt = 0;
    } catch (const std::exception &e) {
        // The data file is as it was. Trying again at every write would copy the whole file each
        // time (a full disk, say): wait for another batch of dead frames.
        m_compactionRetryAt = m_dead + 61;
        qCWarning(lcStore).noquote() << "Box" << m_name << "compaction failed:" << e.what();
    }
}

void Box::compact()
{
    std::vector<Slot *> live;
    live.reserve(size_t(size()));
    for (auto &[k, slot] : m_ints)
        live.push_back(&slot);
    for (auto &[k, slot] : m_texts)
        live.push_back(&slot);
    std::sort(live.begin(), live.end(),
              [](const Slot *a, const Slot *b) { return a->offset < b->offset; });

    const QByteArray old = m_file.readAll();
    QByteArray fresh;
    qint64 total = 0;
    for (const Slot *slot : live)
        total += slot->length;
    fresh.reserve(total);
    for (const Slot *slot : live) {
        if (slot->offset + slot->length > old.size())
            throw StoreIoError("box " + m_name.toStdString() + " file is shorter than its frames");
        fresh.append(old.constData() + slot->offset, slot->length);
    }

    // The compacted file stays open from its creation on and becomes the box's file by a swap of
    // descriptors: once it has replaced the old one on disk nothing is left that can fail, so the
    // box never ends up without an open file.
    BoxFile out;
    try {
        out.open(m_paths.compaction, true, true);
        out.writeAt(0, fresh.constData(), fresh.size());
        // The new file must be complete on disk before it replaces the old one.
        out.sync();
        out.renameTo(m_paths.data);
    } catch (...) {
        // The rename comes last: on any failure the data file is as it was.
        out.close();
        BoxFile::removeIfExists(m_paths.compaction);
        throw;
    }
    m_file.swap(out);
    out.close();

    qint64 offset = 0;
    for (Slot *slot : live) {
        slot->offset = offset;
        offset += slot->length;
    }
    m_end = offset;
    m_dead = 0;
}

} // namespace tarvik
