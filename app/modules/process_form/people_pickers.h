#pragma once

// The pickers of several people of the client company or several contractor companies, from the
// lists their holders have loaded. Each stores the chosen ids in the order they were ticked; the
// list may end empty.

#include "components/form/shown_memo.h"
#include "modules/process_form/picker_views.h"

namespace tarvik {

struct ProcessFormServices;

// The chosen ids of a stored list: integers, or texts of integers; anything else is skipped.
QList<qint64> chosenIdsOf(const Value &value);

class MultipleIdPickerView : public IdPickerView
{
    Q_OBJECT
public:
    MultipleIdPickerView(QStringView viewCode, StepForm &form, QWidget *parent);
    void setInputs(const ElementInputs &inputs) override;
    void tap(qint64 id) { tapped(id); }

protected:
    QList<qint64> chosen() const override { return m_chosen; }
    void tapped(qint64 id) override;
    bool multipleChoice() const override { return true; }
    // Starts following the list holder the entries come from.
    virtual void follow(const ProcessFormServices &services) = 0;

    ElementInputs m_inputs;
    QList<qint64> m_chosen;
    ShownMemo<Value> m_seen;
    bool m_watching = false;
};

// The client company's people; each shows as "last name first name".
class MultipleUserView final : public MultipleIdPickerView
{
    Q_OBJECT
public:
    explicit MultipleUserView(StepForm &form, QWidget *parent = nullptr);

private:
    QList<Entry> entries() const override;
    void follow(const ProcessFormServices &services) override;
};

// The contractor companies, by label.
class MultipleProviderView final : public MultipleIdPickerView
{
    Q_OBJECT
public:
    explicit MultipleProviderView(StepForm &form, QWidget *parent = nullptr);

private:
    QList<Entry> entries() const override;
    void follow(const ProcessFormServices &services) override;
};

} // namespace tarvik
