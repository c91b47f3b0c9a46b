#include "mercure/event_stream.h"

#include <QStringDecoder>

#include <algorithm>

namespace tarvik {

namespace {

// The line's text; `damaged` is set when its bytes are not UTF-8.
QString decodeLine(const QByteArray &bytes, bool &damaged)
{
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return QString::fromLatin1(bytes);
    // A mark at the start of a line is text, not a byte-order mark.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        damaged = true;
    return text;
}

} // namespace

void EventStreamFramer::feed(QByteArrayView bytes,
                             const std::function<bool(const EventBlock &)> &onBlock)
{
    qsizetype i = 0;
    if (m_atStart && !bytes.isEmpty()) {
        // The mark may come split over chunks: wait until three bytes are there.
        m_line += bytes;
        bytes = {};
        if (m_line.size() < 3 && QByteArrayView("\xEF\xBB\xBF").startsWith(m_line))
            return;
        m_atStart = false;
        if (m_line.startsWith("\xEF\xBB\xBF"))
            m_line.remove(0, 3);
        const QByteArray first = std::exchange(m_line, {});
        feed(first, onBlock);
        return;
    }
    while (i < bytes.size()) {
        if (m_afterCr) {
            m_afterCr = false;
            if (bytes[i] == '\n') {
                ++i;
                continue;
            }
        }
        // The run up to the next line end goes into the line at once.
        qsizetype end = i;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        // A comment's bytes are never kept, however long it is.
        const bool comment = m_line.isEmpty() ? end > i && bytes[i] == ':' : m_line.front() == ':';
        if (comment) {
            if (m_line.isEmpty())
                m_line = ":";
        } else if (end > i) {
            if (!m_skipping && pendingBytes() + (end - i) > m_maxBlockBytes)
                startSkipping();
            if (!m_skipping) {
                m_line.append(bytes.sliced(i, end - i));
            } else {
                const qsizetype room = std::max<qsizetype>(0, kSkippedLineBytes - m_line.size());
                m_line.append(bytes.sliced(i, std::min(room, end - i)));
                m_lineCut = m_lineCut || end - i > room;
            }
        }
        if (end == bytes.size())
            return;
        m_afterCr = bytes[end] == '\r';
        i = end + 1;
        if (!endLine(onBlock))
            return;
    }
}

bool EventStreamFramer::endLine(const std::function<bool(const EventBlock &)> &onBlock)
{
    if (m_line.isEmpty())
        return endBlock(onBlock);
    // A comment (a hub's keep-alive, often sent without a blank line after it) says nothing:
    // it is not kept, so that a quiet hub's comments never pile up.
    if (m_line.startsWith(':')) {
        m_line.clear();
        m_lineCut = false;
        return true;
    }
    if (m_skipping) {
        takeSkippedLine();
        return true;
    }
    m_blockBytes += m_line.size();
    m_lines.append(decodeLine(m_line, m_damaged));
    m_line.clear();
    return true;
}

void EventStreamFramer::startSkipping()
{
    m_skipping = true;
    const BlockFields fields = readBlockLines(m_lines);
    m_skippedId = fields.id;
    m_skippedRetry = fields.retry;
    m_lines = {};
    m_blockBytes = 0;
    m_damaged = false;
    // A copy, so that the bytes held so far are freed.
    m_lineCut = m_line.size() > kSkippedLineBytes;
    m_line = QByteArray(m_line.constData(), std::min(m_line.size(), kSkippedLineBytes));
}

void EventStreamFramer::takeSkippedLine()
{
    bool damaged = false;
    const QString line = m_lineCut ? QString() : decodeLine(m_line, damaged);
    m_line.clear();
    m_lineCut = false;
    if (line.isEmpty() || damaged)
        return;
    const EventField field = splitEventLine(line);
    if (field.name == u"id" && !field.value.contains(QChar(u'\0'))) {
        m_skippedId = field.value.toString();
    } else if (field.name == u"retry") {
        if (const std::optional<qint64> retry = parseRetry(field.value))
            m_skippedRetry = retry;
    }
}

bool EventStreamFramer::endBlock(const std::function<bool(const EventBlock &)> &onBlock)
{
    if (m_skipping) {
        EventBlock block;
        block.oversized = true;
        block.id = std::exchange(m_skippedId, std::nullopt);
        block.retry = std::exchange(m_skippedRetry, std::nullopt);
        m_skipping = false;
        return onBlock(block);
    }
    if (m_lines.isEmpty())
        return true;
    EventBlock block;
    block.damaged = std::exchange(m_damaged, false);
    BlockFields fields = readBlockLines(m_lines);
    block.id = std::move(fields.id);
    block.retry = fields.retry;
    if (fields.hasData)
        block.event = std::move(fields.event);
    m_lines.clear();
    m_blockBytes = 0;
    return onBlock(block);
}

} // namespace tarvik
