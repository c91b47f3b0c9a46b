#pragma once

// A Notify that records every notice and dialog, and lets a test answer the dialogs.

#include "core/notify.h"

#include <QList>
#include <QStringList>

namespace tarvik::testing {

class RecordingNotify final : public Notify
{
public:
    enum class Op {
        SnackBar,
        GlobalSnackBar,
        MessageDialog,
        ConfirmDialog,
        TitledConfirmDialog,
        ActionDialog,
        Toast,
    };

    struct Call
    {
        Op op = Op::SnackBar;
        QString title; // dialogs only
        QString text;
        NoticeKind kind = NoticeKind::Success;
        int durationMs = 0; // snack bars only
        std::function<void()> onConfirm; // also the titled and action dialogs' callback
        std::function<void()> onCancel;
        bool answered = false;
        ToastPosition position = ToastPosition::Center; // toasts only
        TitledConfirmDialog titled; // TitledConfirmDialog only
        ActionDialog action; // ActionDialog only
    };

    void showSnackBar(const QString &text, NoticeKind kind = NoticeKind::Success,
                      int durationMs = DefaultDurationMs) override;
    void showGlobalSnackBar(const QString &text, NoticeKind kind = NoticeKind::Info,
                            int durationMs = DefaultDurationMs) override;
    void showMessageDialog(const QString &title, const QString &text) override;
    void showConfirmDialog(const QString &title, const QString &text,
                           std::function<void()> onConfirm,
                           std::function<void()> onCancel = {}) override;
    void showTitledConfirmDialog(TitledConfirmDialog dialog,
                                 std::function<void()> onConfirm) override;
    void showActionDialog(ActionDialog dialog, std::function<void()> onAction) override;
    void toast(const QString &text, NoticeKind kind = NoticeKind::Success,
               ToastPosition position = ToastPosition::Center) override;

    const QList<Call> &calls() const { return m_calls; }
    QList<Call> callsOf(Op op) const;
    // Texts of the plain and global snack bars, in order.
    QStringList snackBarTexts() const;
    // The last call, or nullptr when none.
    const Call *last() const { return m_calls.isEmpty() ? nullptr : &m_calls.last(); }
    void clear() { m_calls.clear(); }

    // Answers the oldest unanswered dialog with a callback (question, titled or action dialog) as
    // the user would; cancelling runs the question's cancel callback, and nothing for the others.
    // False when none is open.
    bool confirm();
    bool cancel();

private:
    bool answer(bool confirmed);

    QList<Call> m_calls;
};

} // namespace tarvik::testing
