#pragma once

// The choice elements: a radio list ("radio_field", single "checkbox_field"), a check-box list
// (multiple "checkbox_field") and a select with a searchable sheet ("select_field"). Each stores
// the untranslated option texts; a configured default is reported once, so that what is shown
// chosen is also stored and counts for the required check.

#include "components/form/element_view.h"
#include "components/form/shown_memo.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QGridLayout;
class QVBoxLayout;

namespace tarvik {

class ActionSheet;
class DropdownOptionList;
class TextController;

// The label and the required message around a list of rows.
class ChoiceFrame : public ElementView
{
    Q_OBJECT
public:
    ChoiceFrame(QStringView viewCode, StepForm &form, QWidget *parent);
    QLabel *title() const { return m_title; }
    RequiredMessage *required() const { return m_required; }
    // The rows, in option order.
    QList<QWidget *> rows() const { return m_rows; }

protected:
    using TileMaker = std::function<QWidget *(const QString &option, const QString &label)>;

    void showFrame(const ElementInputs &inputs);
    // Replaces the rows by one tile per option of the shown element, in option order, each
    // under its translated label and keyed by its untranslated text.
    void placeOptions(const TileMaker &tileFor);
    bool isWide(const ElementInputs &inputs) const;

    ElementInputs m_inputs;
    // The stored value last handed in, to tell a new one from a repeat.
    ShownMemo<Value> m_seen;
    bool m_defaultDone = false;
    bool m_wide = false;
    QLabel *m_title;
    QWidget *m_body;
    QGridLayout *m_grid;
    RequiredMessage *m_required;
    QList<QWidget *> m_rows;
    std::function<void()> m_redraw;

private:
    // `wide` lays them out `perRow` to a row.
    void placeRows(const QList<QWidget *> &rows, bool wide, int perRow);
};

class SingleChoiceView final : public ChoiceFrame
{
    Q_OBJECT
public:
    explicit SingleChoiceView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    std::optional<QString> choice() const { return m_choice; }
    // What a tap on the option's row does.
    void choose(const QString &option);

private:
    void redraw();

    std::optional<QString> m_choice;
};

class MultipleChoiceView final : public ChoiceFrame
{
    Q_OBJECT
public:
    explicit MultipleChoiceView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    QStringList selected() const { return m_selected; }
    // What a tap on the option's box does.
    void tick(const QString &option, bool ticked);

private:
    void redraw();

    QStringList m_selected;
};

class DropdownView final : public ElementView
{
    Q_OBJECT
public:
    explicit DropdownView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    ActionSheet *sheet() const { return m_sheet; }
    Value current() const { return m_current; }
    // The list in the open sheet, null when closed.
    DropdownOptionList *openList() const;
    // What the sheet's list reports.
    void select(const Value &value);

private:
    QWidget *sheetContent(QWidget *parent);

    TextController *m_text;
    ActionSheet *m_sheet;
    ElementInputs m_inputs;
    Value m_current;
    ShownMemo<Value> m_seen;
    bool m_defaultDone = false;
    bool m_multiple = false;
    QStringList m_options;
    std::optional<ValueMap> m_translations;
    QPointer<DropdownOptionList> m_list;
};

} // namespace tarvik
