/*
 * Draws a round button whose corner carries either a spinner or an unread count. A watch on the
 * message state calls follow(), which recomputes the count, switches the spinner and schedules a
 * repaint; paintEvent() then draws from the stored count.
 */
#include "modules/chat/chat_button_view.h"

#include "blocs/message/message_bloc.h"
#include "components/core/busy_indicator.h"
#include "components/core/tarvik_icons.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "theme/theme.h"

#include <QPainter>
#include <QSet>

namespace tarvik {

namespace {

constexpr int kBadge = 20;

// The part of the message state the button depends on; its equality lets the watch tell such
// changes from the rest.
struct ChatSlice
{
    QList<qint64> unread;
    bool loading = false;

    friend bool operator==(const ChatSlice &, const ChatSlice &) = default;
};

} // namespace

ChatButtonView::ChatButtonView(const MessageBloc &messages, QList<qint64> unread,
                               std::function<void()> onPressed, QWidget *parent)
    : QAbstractButton(parent), m_messages(messages), m_unread(std::move(unread)),
      m_busy(new BusyIndicator(kBadge - 4, this))
{
    setObjectName(QString::fromLatin1(kProcessChatName));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSize, kSize);
    setToolTip(uiText(u"Discussion"));
    // x is 56 - 20 + 2 = 38, two pixels inside the badge area that starts at 36.
    m_busy->move(kSize - kBadge + 2, 2);
    connect(this, &QAbstractButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed)
            onPressed();
    });
    watch(
            m_messages, this,
            [](const MessageState &s) {
                return ChatSlice{s.idsUnread, s.status == StatusEnum::loading};
            },
            [this](const ChatSlice &, const ChatSlice &) { follow(); });
    // Sets the count, spinner and accessible name from the present state without waiting for a
    // change.
    follow();
}

bool ChatButtonView::isLoading() const
{
    return m_messages.state().status == StatusEnum::loading;
}

void ChatButtonView::follow()
{
    // A set, so an id known to both sources counts once: 4 and 7 given, 7 and 9 in the
    // conversation make 3.
    QSet<qint64> ids(m_unread.cbegin(), m_unread.cend());
    for (qint64 id : m_messages.state().idsUnread)
        ids.insert(id);
    m_count = int(ids.size());
    m_busy->setVisible(isLoading());
    // Carries the exact count, also where the badge is shortened or hidden.
    setAccessibleName(m_count > 0 ? uiText(u"Discussion, %1 non lus").arg(m_count)
                                  : uiText(u"Discussion"));
    update();
}

QSize ChatButtonView::sizeHint() const
{
    return {kSize, kSize};
}

void ChatButtonView::paintEvent(QPaintEvent *)
{
    const ThemeData &theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(isDown() ? theme.primaryDark : theme.primary);
    const QRectF round = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.drawEllipse(round);
    QFont glyph(TarvikIcons::fontFamily());
    glyph.setPixelSize(theme.font3xl);
    p.setFont(glyph);
    p.setPen(theme.onPrimary);
    p.drawText(round, Qt::AlignCenter,
               QString(TarvikIcons::getIconData(QStringLiteral("icon-chat"))));
    // While loading, the count is kept but not drawn, as the spinner occupies its corner.
    if (m_count <= 0 || isLoading())
        return;
    const QRectF badge(width() - kBadge, 0, kBadge, kBadge);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.error);
    p.drawEllipse(badge);
    QFont figure = font();
    figure.setPixelSize(theme.fontXs);
    figure.setBold(true);
    p.setFont(figure);
    // The dark theme's light red takes dark figures.
    p.setPen(theme.dark ? theme.background : theme.onError);
    // 99 is still written out; from 100 on the text is capped to fit the circle.
    p.drawText(badge, Qt::AlignCenter,
               m_count > 99 ? QStringLiteral("99+") : QString::number(m_count));
}

} // namespace tarvik
