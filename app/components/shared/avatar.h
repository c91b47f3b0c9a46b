#pragma once

#include <QColor>
#include <QWidget>

namespace tarvik {

// A disc in the caller's colour with a short text, such as a person's initial, in white. Without
// a text it shows the outline of a person.
class Avatar : public QWidget
{
    Q_OBJECT
    // Set by the style sheet.
    Q_PROPERTY(QColor textColour READ textColour WRITE setTextColour)

public:
    Avatar(const QColor &colour, const QString &text, QWidget *parent = nullptr);

    // The text as shown: the caller's, translated.
    QString shownText() const { return m_shown; }
    bool showsFallback() const { return m_shown.trimmed().isEmpty(); }
    QColor colour() const { return m_colour; }

    QColor textColour() const { return m_textColour; }
    void setTextColour(const QColor &c);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    QString m_shown;
    QColor m_textColour;
};

} // namespace tarvik
