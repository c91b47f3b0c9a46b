/*
 * Collects what a keyboard-like reader types into one field. KeyboardWedgeReader filters the
 * field's events and hands them to handleKeyEvent, which keeps no state of its own and returns the
 * text to store as the next buffer.
 */
#include "components/layout/keyboard_wedge.h"

#include "core/notify.h"
#include "core/translation_service.h"

#include <QKeyEvent>
#include <QWidget>

namespace tarvik {

void listenForNFCEvents(QWidget &field, Notify &notify)
{
    field.setFocus(Qt::OtherFocusReason);
    notify.showSnackBar(uiText(u"Démarrage de la lecture NFC…"), NoticeKind::Success,
                        Notify::DefaultDurationMs);
}

QString handleKeyEvent(const QKeyEvent &event, const QString &buffer, QWidget *field,
                       const std::function<void(const QString &)> &onRead)
{
    if (event.type() != QEvent::KeyPress)
        return buffer;
    // The keypad's Enter is Qt::Key_Enter and does not end the identifier.
    if (event.key() == Qt::Key_Return) {
        // Done before onRead, which may delete the field.
        if (field)
            field->clearFocus();
        if (!buffer.isEmpty() && onRead)
            onRead(buffer);
        return QString();
    }
    return buffer + event.text();
}

KeyboardWedgeReader::KeyboardWedgeReader(QWidget &field,
                                         std::function<void(const QString &)> onRead)
    : QObject(&field), m_field(&field), m_onRead(std::move(onRead))
{
    field.installEventFilter(this);
}

bool KeyboardWedgeReader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field.data()
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        // The callback may close the screen, and this reader with it.
        const QPointer<KeyboardWedgeReader> self(this);
        // A copy, because m_onRead goes with the reader while the call may still be running.
        const auto onRead = m_onRead;
        const QString next = handleKeyEvent(*static_cast<QKeyEvent *>(event), m_buffer,
                                            m_field.data(), onRead);
        // m_buffer is a member, so it is written only if the reader outlived the callback.
        if (self)
            m_buffer = next;
        // Key presses and releases stop here, so the field itself does not insert the text.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tarvik
