#pragma once

#include "core/value.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace tarvik {

class Navigator;

// Closes the top page from the event loop, while `page` is still there: a page closed by one of
// its own buttons must not be deleted under that button's click.
void popLater(QObject &page, Navigator &navigator, Value result = Value());

// The bar of the media pages: a back arrow, the title, and room for the page's own controls at
// the trailing end.
class ViewerBar : public QWidget
{
    Q_OBJECT

public:
    ViewerBar(const QString &title, std::function<void()> onBack, QWidget *parent = nullptr);

    QToolButton *backButton() const { return m_back; }
    QLabel *title() const { return m_title; }
    // Adds `widget` after the title.
    void addTrailing(QWidget *widget);

private:
    QToolButton *m_back;
    QLabel *m_title;
    QHBoxLayout *m_row;
};

} // namespace tarvik
