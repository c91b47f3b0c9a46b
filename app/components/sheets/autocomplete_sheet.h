#pragma once

// Sheet content made of a search field and a result view the caller builds from the search text.
// The text reaches the caller exactly as typed: the sheet filters nothing itself.

#include <QPointer>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QVBoxLayout;

namespace tarvik {

inline constexpr const char *kAutocompleteSheetName = "autocompleteSheet";

class BaseInput;
class KitGlyph;
class TextController;

class AutocompleteSheet final : public QWidget
{
    Q_OBJECT
public:
    // The result view for a search text, a child of `parent`. Returning the view it gave last
    // time keeps that view; any other view replaces it.
    using Builder = std::function<QWidget *(const QString &search, QWidget *parent)>;

    // `controller` holds the search text and stays the caller's; without one the sheet makes
    // its own, which goes with the sheet.
    explicit AutocompleteSheet(Builder builder, TextController *controller = nullptr,
                               QWidget *parent = nullptr);

    // Shown after the search field; taken over.
    void setTrailing(QWidget *view);

    TextController *controller() const { return m_controller; }
    BaseInput *searchField() const { return m_search; }
    QWidget *results() const { return m_results; }
    // The clear control, shown while there is a search text.
    KitGlyph *clearButton() const { return m_clear; }

    // A share of the window's height.
    QSize sizeHint() const override;

private:
    void rebuild();

    Builder m_builder;
    TextController *m_controller;
    BaseInput *m_search;
    KitGlyph *m_clear;
    QHBoxLayout *m_searchRow;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_results;
    QPointer<QWidget> m_trailing;
    bool m_againQueued = false;
};

} // namespace tarvik
