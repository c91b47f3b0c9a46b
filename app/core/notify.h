#pragma once

// Notices and standard dialogs. Logic that tells the user about an outcome talks to this
// interface; the window implements it, tests record the calls. Nothing here waits for the user:
// dialogs report the answer only through the callbacks, which run before the dialog closes.

#include "core/translation_service.h"

#include <QMargins>
#include <QString>

#include <functional>

class QWidget;

namespace tarvik {

enum class NoticeKind {
    Success, // green
    Error, // red
    Info, // neutral dark grey
};

enum class ToastPosition { Top, Center, Bottom };

// Makes the caller's content of a titled dialog, a child of `parent`, when the dialog shows.
using DialogContent = std::function<QWidget *(QWidget *parent)>;

// A titled dialog around the caller's content with one confirm button; only its close control
// and the button close it. Texts are French, shown translated and upper-cased.
struct TitledConfirmDialog
{
    QString title;
    QString confirmLabel;
    DialogContent content;
    QMargins contentInsets;
    QMargins buttonInsets;
};

// The colours of an action dialog's buttons: the deletion look every caller asks for, or the
// plain one (primary action, grey cancel).
enum class ActionLook { Delete, Plain };

// A titled dialog around the caller's content with a cancel and an action button; only its close
// control and the two buttons close it.
struct ActionDialog
{
    QString actionLabel; // French
    DialogContent content;
    QMargins buttonInsets;
    ActionLook look = ActionLook::Delete;
    bool hideBtnActionIcon = false;
    // Without a header there is no title and no close control.
    bool hideHeader = false;
    QString title = uiKey(u"Confirmer").toString(); // French
};

class Notify
{
public:
    static constexpr int DefaultDurationMs = 3000;

    virtual ~Notify() = default;

    // A snack bar on the current screen; shown after those already queued.
    virtual void showSnackBar(const QString &text, NoticeKind kind = NoticeKind::Success,
                              int durationMs = DefaultDurationMs)
            = 0;
    // A notice laid over the whole window that stays across screen changes.
    virtual void showGlobalSnackBar(const QString &text, NoticeKind kind = NoticeKind::Info,
                                    int durationMs = DefaultDurationMs)
            = 0;
    // The "created" confirmation, never translated.
    void showSnackBarCreated() { showSnackBar(uiText(u"Créé avec succès.")); }

    // An informative dialog with a close control and no callback.
    virtual void showMessageDialog(const QString &title, const QString &text) = 0;
    // A question with cancel and confirm. Dismissing it runs onCancel (when given), never
    // onConfirm.
    virtual void showConfirmDialog(const QString &title, const QString &text,
                                   std::function<void()> onConfirm,
                                   std::function<void()> onCancel = {})
            = 0;
    // Runs onConfirm, then closes; the close control runs nothing.
    virtual void showTitledConfirmDialog(TitledConfirmDialog dialog,
                                         std::function<void()> onConfirm)
            = 0;
    // Runs onAction, then closes; cancel and the close control run nothing.
    virtual void showActionDialog(ActionDialog dialog, std::function<void()> onAction) = 0;
    // A platform toast; the desktop has none, so there it shows nothing.
    virtual void toast(const QString &text, NoticeKind kind = NoticeKind::Success,
                       ToastPosition position = ToastPosition::Center)
            = 0;
};

namespace detail {
inline Notify *&rootNotifySlot()
{
    static Notify *root = nullptr;
    return root;
}
} // namespace detail

// The window's notices, for code outside the screens (the store's write failures). Null before
// the window installs it; the window clears it before it goes away.
inline void setRootNotify(Notify *notify)
{
    detail::rootNotifySlot() = notify;
}
inline Notify *rootNotify()
{
    return detail::rootNotifySlot();
}

} // namespace tarvik
