/*
 * Turns each notice or dialog into an entry of one list, in the order shown, and displays nothing.
 * Dialog entries keep the callbacks they were given, and confirm() and cancel() later run them
 * through answer(), which marks the entry as answered. The queries read the same list, so clearing
 * it also drops the dialogs still waiting for an answer.
 */
#include "support/recording_notify.h"

namespace tarvik::testing {

namespace {

// Fills the fields the notices share; callers with a position or a dialog structure set it on the
// returned entry.
RecordingNotify::Call callOf(RecordingNotify::Op op, const QString &title, const QString &text,
                             NoticeKind kind, int durationMs = 0,
                             std::function<void()> onConfirm = {},
                             std::function<void()> onCancel = {})
{
    RecordingNotify::Call call;
    call.op = op;
    call.title = title;
    call.text = text;
    call.kind = kind;
    call.durationMs = durationMs;
    call.onConfirm = std::move(onConfirm);
    call.onCancel = std::move(onCancel);
    return call;
}

} // namespace

void RecordingNotify::showSnackBar(const QString &text, NoticeKind kind, int durationMs)
{
    m_calls.append(callOf(Op::SnackBar, QString(), text, kind, durationMs));
}

void RecordingNotify::showGlobalSnackBar(const QString &text, NoticeKind kind, int durationMs)
{
    m_calls.append(callOf(Op::GlobalSnackBar, QString(), text, kind, durationMs));
}

void RecordingNotify::showMessageDialog(const QString &title, const QString &text)
{
    // Stored without callbacks, and answer() passes over this kind.
    m_calls.append(callOf(Op::MessageDialog, title, text, NoticeKind::Info));
}

void RecordingNotify::showConfirmDialog(const QString &title, const QString &text,
                                        std::function<void()> onConfirm,
                                        std::function<void()> onCancel)
{
    m_calls.append(callOf(Op::ConfirmDialog, title, text, NoticeKind::Info, 0, std::move(onConfirm),
                          std::move(onCancel)));
}

void RecordingNotify::showTitledConfirmDialog(TitledConfirmDialog dialog,
                                              std::function<void()> onConfirm)
{
    // The text of the entry is the confirm label. Title and label are copied here, before the
    // structure is moved into the entry below. With no cancel callback stored, cancel() still
    // marks the dialog answered but runs nothing.
    Call call = callOf(Op::TitledConfirmDialog, dialog.title, dialog.confirmLabel, NoticeKind::Info,
                       0, std::move(onConfirm));
    call.titled = std::move(dialog);
    m_calls.append(std::move(call));
}

void RecordingNotify::showActionDialog(ActionDialog dialog, std::function<void()> onAction)
{
    // Here the text is the action label, and the action takes the place of the confirm callback.
    Call call = callOf(Op::ActionDialog, dialog.title, dialog.actionLabel, NoticeKind::Info, 0,
                       std::move(onAction));
    call.action = std::move(dialog);
    m_calls.append(std::move(call));
}

void RecordingNotify::toast(const QString &text, NoticeKind kind, ToastPosition position)
{
    Call call = callOf(Op::Toast, QString(), text, kind);
    call.position = position;
    m_calls.append(std::move(call));
}

QList<RecordingNotify::Call> RecordingNotify::callsOf(Op op) const
{
    QList<Call> found;
    for (const Call &c : m_calls) {
        if (c.op == op)
            found.append(c);
    }
    return found;
}

QStringList RecordingNotify::snackBarTexts() const
{
    QStringList texts;
    for (const Call &c : m_calls) {
        if (c.op == Op::SnackBar || c.op == Op::GlobalSnackBar)
            texts.append(c.text);
    }
    return texts;
}

bool RecordingNotify::confirm()
{
    return answer(true);
}

bool RecordingNotify::cancel()
{
    return answer(false);
}

bool RecordingNotify::answer(bool confirmed)
{
    // Goes from the oldest entry: with an answered question, a toast and an open action dialog,
    // the third entry is the one answered.
    for (qsizetype i = 0; i < m_calls.size(); ++i) {
        const Op op = m_calls[i].op;
        const bool dialog = op == Op::ConfirmDialog || op == Op::TitledConfirmDialog
                || op == Op::ActionDialog;
        if (!dialog || m_calls[i].answered)
            continue;
        // Marked before the callback runs, so a confirm() made inside it reaches the next open
        // dialog and not this one again.
        m_calls[i].answered = true;
        // Copied out: the callback may show another notice and grow the list.
        std::function<void()> callback = confirmed ? m_calls[i].onConfirm : m_calls[i].onCancel;
        if (callback)
            callback();
        // True means a dialog was answered, even if it had no callback for that answer.
        return true;
    }
    return false;
}

} // namespace tarvik::testing
