#pragma once

// The processes a board shows, kept in pieces that the lists handed out share: a further page
// adds a piece, so neither the holder of the rows nor a list handed out before copies the rows
// already shown; a change to a shown row copies its piece only. A list that shares a piece with
// another holds the same processes there.

#include "models/process/process.h"

#include <QList>

#include <functional>
#include <initializer_list>

namespace tarvik {

class ProcessRows
{
public:
    ProcessRows() = default;
    // One piece.
    ProcessRows(QList<Process> processes);
    ProcessRows(std::initializer_list<Process> processes) : ProcessRows(QList<Process>(processes))
    { }

    qsizetype size() const { return m_ends.isEmpty() ? 0 : m_ends.last(); }
    bool isEmpty() const { return size() == 0; }
    const Process &at(qsizetype row) const;
    const QList<QList<Process>> &pieces() const { return m_pieces; }
    QList<Process> toList() const;

    void clear();
    void append(QList<Process> page);
    void prepend(Process process);
    // The row of the process's id takes it; false when no row has that id.
    bool replace(const Process &process);
    void removeIf(const std::function<bool(const Process &)> &drop);
    // What a filter kept of each piece it was given, so that the same pieces filtered again give
    // the same shared pieces, and a list that only grew filters only its new pieces. Valid for
    // one filter: forget it when the filter changes.
    class Kept
    {
    public:
        void forget() { m_pieces.clear(); }

    private:
        friend class ProcessRows;
        struct Piece
        {
            QList<Process> given;
            QList<Process> kept;
        };
        QList<Piece> m_pieces;
    };
    // The rows `keep` holds for; a piece kept whole is shared, and a piece `kept` knows is not
    // filtered again.
    ProcessRows filtered(const std::function<bool(const Process &)> &keep, Kept &kept) const;

private:
    void recount();

    QList<QList<Process>> m_pieces;
    // Where each piece ends: the rows before it and its own.
    QList<qsizetype> m_ends;
};

} // namespace tarvik
