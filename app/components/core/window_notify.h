#pragma once

#include "core/notify.h"

#include <QObject>
#include <QPointer>

#include <deque>

class QFrame;
class QWidget;

namespace tarvik {

inline constexpr const char *kDialogTitleName = "dialogTitle";
inline constexpr const char *kDialogTextName = "dialogText";
inline constexpr const char *kValidateButtonName = "validateButton";
inline constexpr const char *kActionButtonName = "actionButton";
inline constexpr const char *kSnackBarName = "snackBar";
inline constexpr const char *kGlobalSnackBarName = "globalSnackBar";
inline constexpr const char *kNoticeTextName = "noticeText";

class TranslationService;

// Notices and dialogs drawn inside the window, over whatever screen shows: the snack bar along
// the bottom edge (one at a time, the others queued), overlay notices that slide up and stay
// across screen changes, and dialogs on a dimmed layer. Colours and sizes come from the window's
// theme.
class WindowNotify final : public QObject, public Notify
{
    Q_OBJECT
public:
    // `translations` may be null: texts then show in French. Both must outlive this object,
    // which the window owns.
    explicit WindowNotify(QWidget &window, const TranslationService *translations = nullptr);

    void showSnackBar(const QString &text, NoticeKind kind = NoticeKind::Success,
                      int durationMs = DefaultDurationMs) override;
    void showGlobalSnackBar(const QString &text, NoticeKind kind = NoticeKind::Info,
                            int durationMs = DefaultDurationMs) override;
    // The message is translated.
    void showMessageDialog(const QString &title, const QString &text) override;
    // The text is shown as given; the buttons read "ANNULER" and "VALIDER", translated.
    void showConfirmDialog(const QString &title, const QString &text,
                           std::function<void()> onConfirm,
                           std::function<void()> onCancel = {}) override;
    // The title and the labels are translated and upper-cased.
    void showTitledConfirmDialog(TitledConfirmDialog dialog,
                                 std::function<void()> onConfirm) override;
    void showActionDialog(ActionDialog dialog, std::function<void()> onAction) override;
    // The desktop has no toast facility: the request finds none and nothing shows.
    void toast(const QString &text, NoticeKind kind = NoticeKind::Success,
               ToastPosition position = ToastPosition::Center) override;

    // Snack bars waiting behind the one showing.
    qsizetype queuedSnackBars() const { return qsizetype(m_queue.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Pending
    {
        QString text;
        NoticeKind kind;
        int durationMs;
    };

    QString translate(const QString &french) const;
    QFrame *makeNotice(const char *objectName, const QString &text, NoticeKind kind);
    void showNextSnackBar();
    void layoutOverlays();

    QWidget &m_window;
    const TranslationService *m_translations;
    std::deque<Pending> m_queue;
    QPointer<QFrame> m_snackBar;
};

} // namespace tarvik
