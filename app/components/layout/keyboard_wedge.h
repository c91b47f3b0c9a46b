#pragma once

// Badge readers that behave as keyboards: they type the badge's identifier, then Enter, into
// whatever has the keyboard focus. A screen that reads badges gives the focus to a hidden field
// of its own and passes that field's key events here, keeping the text typed so far.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QKeyEvent;
class QWidget;

namespace tarvik {

class Notify;

// Gives `field` the keyboard focus and tells the user that reading has started.
void listenForNFCEvents(QWidget &field, Notify &notify);

// The text typed so far after `event`. A release changes nothing; a press adds the character
// it carries; the main Enter key ends the identifier instead: `field` loses the focus,
// `onRead` gets the text when there is one, and the text starts again empty. Enter's own
// character is not part of the identifier. The keypad's Enter is an ordinary key here.
QString handleKeyEvent(const QKeyEvent &event, const QString &buffer, QWidget *field,
                       const std::function<void(const QString &)> &onRead);

// Reads the key events of `field` through handleKeyEvent and keeps the text typed so far.
class KeyboardWedgeReader : public QObject
{
    Q_OBJECT
public:
    KeyboardWedgeReader(QWidget &field, std::function<void(const QString &)> onRead);

    QString buffer() const { return m_buffer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_field;
    std::function<void(const QString &)> m_onRead;
    QString m_buffer;
};

} // namespace tarvik
