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

ProcessRows ProcessRows::filtered(const std::function<bool(const Process &)> &keep) const
{
    ProcessRows out;
    for (const QList<Process> &piece : m_pieces) {
        if (std::all_of(piece.cbegin(), piece.cend(), keep)) {
            out.append(piece);
            continue;
        }
        QList<Process> kept;
        for (const Process &p : piece)
            if (keep(p))
                kept.append(p);
        out.append(std::move(kept));
    }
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
