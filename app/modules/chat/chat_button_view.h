#pragma once

// The round chat button of a process, with a badge counting its unread messages (a spinner while
// the conversation loads).

#include "components/routes/screen_routes.h"

#include <QAbstractButton>
#include <QList>

#include <functional>

namespace tarvik {

inline constexpr const char *kProcessChatName = "processChat";

class BusyIndicator;
class MessageBloc;

class ChatButtonView final : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 56;
    static constexpr const char *kRoute = kChatRoute;

    // `unread`: unread ids known beside the conversation's own (the notification channel's).
    ChatButtonView(const MessageBloc &messages, QList<qint64> unread,
                   std::function<void()> onPressed, QWidget *parent = nullptr);

    // The distinct unread ids of the conversation and of the given list; no badge at zero.
    int unreadCount() const { return m_count; }
    bool isLoading() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    const MessageBloc &m_messages;
    QList<qint64> m_unread;
    int m_count = 0;
    BusyIndicator *m_busy;
};

} // namespace tarvik
