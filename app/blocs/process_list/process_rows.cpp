/*
 * Stores rows as shared pieces beside a running list of their end positions, which turns a row
 * number into a piece and an offset. Adding at the back extends the ends by one entry, while
 * adding in front or removing rows shifts them, so those paths recount. Empty pieces are not
 * stored, so the ends strictly increase.
 */
#include "blocs/process_list/process_rows.h"

#include <algorithm>

namespace tarvik {

ProcessRows::ProcessRows(QList<Process> processes)
{
    append(std::move(processes));
}

const Process &ProcessRows::at(qsizetype row) const
{
    Q_ASSERT(row >= 0 && row < size());
    // The first end greater than the row marks its piece: with ends 50 and 80, row 50 falls in the
    // second piece at offset 0.
    const auto piece = std::upper_bound(m_ends.cbegin(), m_ends.cend(), row);
    const qsizetype k = piece - m_ends.cbegin();
    return m_pieces.at(k).at(row - (k == 0 ? 0 : m_ends.at(k - 1)));
}

QList<Process> ProcessRows::toList() const
{
    if (m_pieces.size() == 1)
        return m_pieces.first();
    QList<Process> out;
    out.reserve(size());
    for (const QList<Process> &piece : m_pieces)
        out.append(piece);
    return out;
}

void ProcessRows::clear()
{
    m_pieces.clear();
    m_ends.clear();
}

void ProcessRows::append(QList<Process> page)
{
    if (page.isEmpty())
        return;
    m_ends.append(size() + page.size());
    m_pieces.append(std::move(page));
}

void ProcessRows::prepend(Process process)
{
    m_pieces.prepend(QList<Process>{std::move(process)});
    recount();
}

bool ProcessRows::replace(const Process &process)
{
    for (qsizetype k = 0; k < m_pieces.size(); ++k) {
        const QList<Process> &piece = std::as_const(m_pieces)[k];
        const auto it = std::find_if(piece.cbegin(), piece.cend(),
                                     [&process](const Process &p) { return p.id == process.id; });
        if (it != piece.cend()) {
            // Kept as an index because the write below may detach the piece, and the iterator
            // points into the old storage.
            const qsizetype row = it - piece.cbegin();
            m_pieces[k][row] = process;
            return true;
        }
    }
    return false;
}

void ProcessRows::removeIf(const std::function<bool(const Process &)> &drop)
{
    bool removed = false;
    for (qsizetype k = 0; k < m_pieces.size(); ++k) {
        const QList<Process> &piece = std::as_const(m_pieces)[k];
        // A piece without such a row is left as it is, still shared.
        if (std::none_of(piece.cbegin(), piece.cend(), drop))
            continue;
        m_pieces[k].removeIf(drop);
        removed = true;
    }
    if (!removed)
        return;
    m_pieces.removeIf([](const QList<Process> &piece) { return piece.isEmpty(); });
    recount();
}

ProcessRows ProcessRows::filtered(const std::function<bool(const Process &)> &keep,
                                  Kept &kept) const
{
    QList<Kept::Piece> now;
    now.reserve(m_pieces.size());
    ProcessRows out;
    qsizetype next = 0;
    for (const QList<Process> &piece : m_pieces) {
        // The pieces come back in their order, one may have gone or come in front.
        auto met = kept.m_pieces.cend();
        // The remembered `given` shares the piece's storage, so a later write to either detaches
        // it; still being shared therefore proves the rows are unchanged. After a new front piece
        // misses, `next` stays 0 and the old first piece matches at once.
        if (next < kept.m_pieces.size() && kept.m_pieces.at(next).given.isSharedWith(piece))
            met = kept.m_pieces.cbegin() + next;
        else
            met = std::find_if(
                    kept.m_pieces.cbegin(), kept.m_pieces.cend(),
                    [&piece](const Kept::Piece &k) { return k.given.isSharedWith(piece); });
        if (met != kept.m_pieces.cend()) {
            next = met - kept.m_pieces.cbegin() + 1;
            now.append(*met);
        } else if (std::all_of(piece.cbegin(), piece.cend(), keep)) {
            now.append({piece, piece});
        } else {
            QList<Process> rows;
            for (const Process &p : piece)
                if (keep(p))
                    rows.append(p);
            now.append({piece, std::move(rows)});
        }
        // A piece with no row kept adds nothing here, yet stays in `now` so it is not filtered
        // again.
        out.append(now.last().kept);
    }
    kept.m_pieces = std::move(now);
    return out;
}

void ProcessRows::recount()
{
    m_ends.clear();
    m_ends.reserve(m_pieces.size());
    qsizetype end = 0;
    for (const QList<Process> &piece : std::as_const(m_pieces))
        m_ends.append(end += piece.size());
}

} // namespace tarvik
