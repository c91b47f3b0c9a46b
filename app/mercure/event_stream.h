#pragma once

// Cuts the body of one hub connection into event blocks as its bytes arrive. Lines end at
// "\r\n", "\n" or "\r"; an empty line ends a block. Lines are kept as bytes until they end, so a
// character whose bytes arrive in two chunks is read whole, and a line whose bytes are not
// UTF-8 marks its block as damaged instead of slipping replacement characters into the data.
// A block that outgrows the limit is read on to its end without being kept: only its "id" and
// "retry" still count, so that the stream goes on past it.

#include "mercure/mercure_event.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarvik {

// One completed block that held at least one line that is not empty.
struct EventBlock
{
    // The value of the block's last "id" line, when it has one (an id holding U+0000 is
    // ignored, as the event-stream format says).
    std::optional<QString> id;
    // The block's last "retry" line, when it holds a decimal integer.
    std::optional<qint64> retry;
    // The event, when the block has a "data" line.
    std::optional<MercureEvent> event;
    // Some line of the block is not UTF-8: its event must not be delivered.
    bool damaged = false;
    // The block outgrew the limit: its event was skipped, not kept.
    bool oversized = false;
};

class EventStreamFramer
{
public:
    // A block, or a line, that grows past this is skipped.
    static constexpr qsizetype kDefaultMaxBlockBytes = 8 * 1024 * 1024;
    // While a block is skipped, the most kept of one of its lines: enough for an id.
    static constexpr qsizetype kSkippedLineBytes = 64 * 1024;

    explicit EventStreamFramer(qsizetype maxBlockBytes = kDefaultMaxBlockBytes)
        : m_maxBlockBytes(maxBlockBytes)
    { }

    // Reads one chunk; `onBlock` gets each block completed by it, in order, and returns false to
    // stop (the rest of the chunk is then dropped).
    void feed(QByteArrayView bytes, const std::function<bool(const EventBlock &)> &onBlock);

    // Bytes held for blocks not ended yet.
    qsizetype pendingBytes() const { return m_line.size() + m_blockBytes; }
    // The block being read outgrew the limit and is being skipped.
    bool isSkipping() const { return m_skipping; }

private:
    bool endLine(const std::function<bool(const EventBlock &)> &onBlock);
    bool endBlock(const std::function<bool(const EventBlock &)> &onBlock);
    void startSkipping();
    void takeSkippedLine();

    qsizetype m_maxBlockBytes;
    QByteArray m_line;
    QStringList m_lines;
    qsizetype m_blockBytes = 0;
    bool m_damaged = false;
    bool m_afterCr = false; // the last byte ended a line with "\r": a "\n" next belongs to it
    bool m_atStart = true; // nothing read yet: a byte-order mark is skipped
    // Of a block being skipped: its last id and retry so far, and whether the line being read
    // was cut short (it is then no field at all).
    bool m_skipping = false;
    bool m_lineCut = false;
    std::optional<QString> m_skippedId;
    std::optional<qint64> m_skippedRetry;
};

} // namespace tarvik
