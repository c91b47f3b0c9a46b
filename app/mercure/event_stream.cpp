#include "mercure/event_stream.h"

#include <QStringDecoder>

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
        if (end > i) {
            if (pendingBytes() + (end - i) > m_maxBlockBytes)
                throw MercureEventException(QStringLiteral("of more than %1 bytes without an end")
                                                    .arg(m_maxBlockBytes));
            m_line.append(bytes.sliced(i, end - i));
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
        return true;
    }
    m_blockBytes += m_line.size();
    m_lines.append(decodeLine(m_line, m_damaged));
    m_line.clear();
    return true;
}

bool EventStreamFramer::endBlock(const std::function<bool(const EventBlock &)> &onBlock)
{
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
