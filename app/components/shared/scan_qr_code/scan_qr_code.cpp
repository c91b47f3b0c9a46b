/*
 * Waits for a scanner that types like a keyboard and closes with the text received. scanCode()
 * pushes the page and awaits its result. Keystrokes gather in m_field, whose Enter calls submit()
 * to pop the page with the text, while the cancel button pops it without one. keepFocus(), queued
 * after a show and whenever the focus goes elsewhere, brings the keyboard back to the field.
 * m_closed is set by the first way of closing and stops both the other one and the refocusing.
 */
#include "components/shared/scan_qr_code/scan_qr_code.h"

#include "components/core/tarvik_icons.h"
#include "components/layout/next_screen.h"
#include "components/shared/buttons.h"
#include "components/shared/media/media_look.h"
#include "components/shared/media/viewer_bar.h"
#include "core/navigator.h"
#include "core/translation_service.h"
#include "theme/assets.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvik {

ScanQrCode::ScanQrCode(Navigator &navigator, QWidget *parent)
    : QWidget(parent), m_navigator(navigator), m_field(new QLineEdit(this))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("scanQrCode"));
    setLookStyle(*this, &mediaStyle);
    const MediaLook &look = mediaLook();

    auto *outer = new QVBoxLayout(this);
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("mediaCard"));
    box->setFixedSize(look.scanBoxWidth, look.scanBoxHeight);
    outer->addWidget(box, 0, Qt::AlignCenter);

    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(look.gap, look.gap, look.gap, look.gap);
    auto *title = new QLabel(uiText(u"Scanning"), box);
    title->setObjectName(QStringLiteral("scanTitle"));
    column->addWidget(title, 0, Qt::AlignLeading | Qt::AlignTop);

    auto *picture = new QLabel(box);
    picture->setObjectName(QStringLiteral("scanPicture"));
    picture->setFixedSize(look.scanPicture, look.scanPicture);
    // The picture label is the movie's parent because setMovie() does not take ownership.
    auto *movie = new QMovie(assetPath(u"images/barcode.gif"), QByteArray(), picture);
    movie->setScaledSize(QSize(look.scanPicture, look.scanPicture));
    picture->setMovie(movie);
    movie->start();
    column->addStretch();
    column->addWidget(picture, 0, Qt::AlignCenter);
    column->addStretch();

    // The scanner's keystrokes land here; the field takes no room.
    m_field->setObjectName(QStringLiteral("scanField"));
    // Sized to nothing rather than hidden, as a hidden widget cannot hold the keyboard focus.
    m_field->setFixedSize(0, 0);
    m_field->setFrame(false);
    m_field->setInputMethodHints(Qt::ImhNoPredictiveText);
    column->addWidget(m_field);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });

    auto *cancel = new BaseButton({.label = uiText(u"ANNULER"),
                                   .icon = TarvikIcons::getIconData(QStringLiteral("icon-annuler")),
                                   .width = look.scanButtonWidth,
                                   .height = look.scanButtonHeight,
                                   .fontWeight = 400,
                                   .onPressed =
                                           [this] {
                                               // exchange() sets the flag and returns its old
                                               // value, so a second click, or a click after a scan,
                                               // pops nothing more.
                                               if (std::exchange(m_closed, true))
                                                   return;
                                               popLater(*this, m_navigator);
                                           },
                                   .kind = QStringLiteral("neutral")},
                                  box);
    cancel->setObjectName(QStringLiteral("scanCancel"));
    column->addWidget(cancel, 0, Qt::AlignTrailing | Qt::AlignBottom);

    // Whatever took the focus (a click on the page, another window), the next turn gives it
    // back to the field, so that no scan is lost.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now != m_field)
            QTimer::singleShot(0, this, [this] { keepFocus(); });
    });
}

// Qt would drop the connection by itself only in QObject's destructor, which runs after QWidget's
// destructor has deleted the children and moved the focus.
ScanQrCode::~ScanQrCode()
{
    // The focus moves while the children go: nothing here must hear of it.
    disconnect(qApp, nullptr, this, nullptr);
}

void ScanQrCode::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Queued so that the show is finished first; with `this` as context, the call is dropped if
    // the page is deleted before it runs.
    QTimer::singleShot(0, this, [this] { keepFocus(); });
}

void ScanQrCode::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the whole page behind the box; child widgets are painted after their parent and so
    // stay on top.
    painter.fillRect(rect(), mediaLook().barrier);
}

void ScanQrCode::keepFocus()
{
    // A closing or hidden page must not pull the focus from whatever comes after it. Once the
    // field has the focus, focusChanged names it and queues no further call, which ends the cycle.
    if (m_closed || !isVisible() || m_field->hasFocus())
        return;
    m_field->setFocus(Qt::OtherFocusReason);
}

void ScanQrCode::submit()
{
    const QString text = m_field->text();
    // An Enter alone (a scanner's stray key) is no scan: keep waiting.
    if (text.isEmpty() || m_closed)
        return;
    // Set before the pop, so that a second Enter or a cancel cannot send another result.
    m_closed = true;
    popLater(*this, m_navigator, Value(text));
}

QCoro::Task<std::optional<QString>> scanCode(Navigator &navigator)
{
    const Value result = co_await pushPage(navigator, new ScanQrCode(navigator),
                                           QStringLiteral("scan_qr_code"));
    // Cancelling pops without a value, which is not text and so becomes nullopt. The test for
    // empty text keeps the promise that a returned code has content.
    if (!result.isText() || result.toText().isEmpty())
        co_return std::nullopt;
    co_return result.toText();
}

} // namespace tarvik
