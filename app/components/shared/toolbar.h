#pragma once

#include <QFrame>

#include <functional>

class QLineEdit;

namespace tarvik {

inline constexpr const char *kSearchFieldName = "searchField";

// A search field 45 high: the leading view, the text, the trailing view, on a filled, rounded box.
class SearchInput : public QFrame
{
    Q_OBJECT

public:
    // Takes the leading and trailing views, either of which may be null.
    SearchInput(const QString &hint, QWidget *leading, QWidget *trailing,
                std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }

private:
    QLineEdit *m_field;
};

// The application bar of list screens: a search field as its title, an optional tab bar below.
class Toolbar : public QFrame
{
    Q_OBJECT

public:
    struct Params
    {
        QWidget *leading = nullptr; // the callers' back arrow
        QWidget *trailing = nullptr; // the callers' search icon
        QString hint{};
        int barHeight = 70;
        QWidget *bottom = nullptr; // a tab bar, under the search row
        std::function<void(const QString &)> onSearch{}; // each edit of the search text
    };

    explicit Toolbar(Params params, QWidget *parent = nullptr);

    SearchInput *search() const { return m_search; }
    QSize sizeHint() const override;

private:
    SearchInput *m_search;
    QWidget *m_bottom;
    int m_barHeight;
};

} // namespace tarvik
