#pragma once

// A Notify that records every notice and dialog, and lets a test answer the dialogs.

#include "core/notify.h"

#include <QList>
#include <QStringList>

namespace tarvik::testing {

class RecordingNotify final : public Notify
{
public:
    enum class Op { SnackBar, GlobalSnackBar, MessageDialog, ConfirmDialog, Toast };

    struct Call
    {
        Op op;
        QString title; // dialogs only
        QString text;
        NoticeKind kind = NoticeKind::Success;
        int durationMs = 0; // snack bars only
        std::function<void()> onConfirm;
        std::function<void()> onCancel;
        bool answered = false;
    };

    void showSnackBar(const QString &text, NoticeKind kind = NoticeKind::Success,
                      int durationMs = DefaultDurationMs) override;
    void showGlobalSnackBar(const QString &text, NoticeKind kind = NoticeKind::Info,
                            int durationMs = DefaultDurationMs) override;
    void showMessageDialog(const QString &title, const QString &text) override;
    void showConfirmDialog(const QString &title, const QString &text,
                           std::function<void()> onConfirm,
                           std::function<void()> onCancel = {}) override;
    void toast(const QString &text, NoticeKind kind = NoticeKind::Success) override;

    const QList<Call> &calls() const { return m_calls; }
    QList<Call> callsOf(Op op) const;
    // Texts of the plain and global snack bars, in order.
    QStringList snackBarTexts() const;
    // The last call, or nullptr when none.
    const Call *last() const { return m_calls.isEmpty() ? nullptr : &m_calls.last(); }
    void clear() { m_calls.clear(); }

    // Answers the oldest unanswered confirm dialog as the user would; false when none is open.
    bool confirm();
    bool cancel();

private:
    bool answer(bool confirmed);

    QList<Call> m_calls;
};

} // namespace tarvik::testing
