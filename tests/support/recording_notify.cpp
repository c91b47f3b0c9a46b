#include "support/recording_notify.h"

namespace tarvik::testing {

void RecordingNotify::showSnackBar(const QString &text, NoticeKind kind, int durationMs)
{
    m_calls.append({Op::SnackBar, QString(), text, kind, durationMs, {}, {}, false});
}

void RecordingNotify::showGlobalSnackBar(const QString &text, NoticeKind kind, int durationMs)
{
    m_calls.append({Op::GlobalSnackBar, QString(), text, kind, durationMs, {}, {}, false});
}

void RecordingNotify::showMessageDialog(const QString &title, const QString &text)
{
    m_calls.append({Op::MessageDialog, title, text, NoticeKind::Info, 0, {}, {}, false});
}

void RecordingNotify::showConfirmDialog(const QString &title, const QString &text,
                                        std::function<void()> onConfirm,
                                        std::function<void()> onCancel)
{
    m_calls.append({Op::ConfirmDialog, title, text, NoticeKind::Info, 0, std::move(onConfirm),
                    std::move(onCancel), false});
}

void RecordingNotify::toast(const QString &text, NoticeKind kind)
{
    m_calls.append({Op::Toast, QString(), text, kind, 0, {}, {}, false});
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
    for (qsizetype i = 0; i < m_calls.size(); ++i) {
        if (m_calls[i].op != Op::ConfirmDialog || m_calls[i].answered)
            continue;
        m_calls[i].answered = true;
        // Copied out: the callback may show another notice and grow the list.
        std::function<void()> callback = confirmed ? m_calls[i].onConfirm : m_calls[i].onCancel;
        if (callback)
            callback();
        return true;
    }
    return false;
}

} // namespace tarvik::testing
