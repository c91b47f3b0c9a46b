#pragma once

// The group element ("checkbox_with_options"): options that are elements themselves, each opening
// a nested form of its own elements once chosen. The whole group is stored as one map under the
// group's id: chosen option id -> option name, nested element id -> its value.

#include "components/form/element_view.h"
#include "components/form/shown_memo.h"

#include <QList>
#include <QMap>
#include <QPointer>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tarvik {

class ProcessFormView;

class GroupView final : public ElementView
{
    Q_OBJECT
public:
    explicit GroupView(StepForm &form, QWidget *parent = nullptr);
    ~GroupView() override;
    void setInputs(const ElementInputs &inputs) override;
    void flush() override;

    const ValueMap &localValues() const { return m_local; }
    QList<qint64> selectedIds() const { return m_selectedIds; }
    int indent() const { return m_indent; }
    // The option's row (a check box or radio tile) and, when chosen, its nested form.
    QWidget *rowFor(qint64 optionId) const;
    ProcessFormView *nestedFor(qint64 optionId) const;
    // A choice of the option: `on` for a check box, ignored for a radio row.
    void choose(qint64 optionId, bool on);

    // Removes the values of the elements (and of a nested group's options, depth first).
    static void clearValues(const QList<Metric> &elements, ValueMap &map);

private:
    void redraw();
    void dropRows();
    void nestedChanged(const ValueMap &entries);
    void report();
    const Metric *option(qint64 id) const;
    bool isChosen(const Metric &option) const;

    ElementInputs m_inputs;
    ValueMap m_local;
    ShownMemo<ValueMap> m_seen;
    QList<qint64> m_selectedIds;
    bool m_multiple = false;
    int m_indent = 0;
    QVBoxLayout *m_items;
    QLabel *m_title;
    RequiredMessage *m_required;
    QList<QPointer<QWidget>> m_rows;
    QMap<qint64, QPointer<QWidget>> m_rowById;
    QMap<qint64, QPointer<ProcessFormView>> m_nested;
    std::function<void()> m_redraw;
};

} // namespace tarvik
