#pragma once

// The elements that pick from the company's lists or tie the open process to others: the
// supplier and status pickers, the parent assignment, the sub-process button and the sequencing
// button. They read the engine and the lists through the form's holders and never call the
// server: the engine's events do.

#include "components/form/element_view.h"
#include "components/form/shown_memo.h"
#include "components/shared/buttons.h"

#include <QLabel>
#include <QPointer>

#include <optional>

class QVBoxLayout;

namespace tarvik {

class ActionSheet;
class CheckMarkRow;
class DropdownList;
class TextController;

// "etat_picker": one status id; a status cannot be cleared once chosen.
class StatusPickerView final : public ElementView
{
    Q_OBJECT
public:
    explicit StatusPickerView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    ActionSheet *sheet() const { return m_sheet; }
    DropdownList *openList() const;
    void select(qint64 id);

private:
    void refresh();

    TextController *m_text;
    ActionSheet *m_sheet;
    ElementInputs m_inputs;
    QPointer<DropdownList> m_list;
    bool m_watching = false;
};

// A list of rows with check marks in a searchable sheet, for a picker of ids.
class IdPickerView : public ElementView
{
    Q_OBJECT
public:
    IdPickerView(QStringView viewCode, StepForm &form, QWidget *parent);
    ActionSheet *sheet() const { return m_sheet; }
    // The rows of the open sheet; empty when closed or when there is nothing to offer.
    QList<CheckMarkRow *> openRows() const;

protected:
    struct Entry
    {
        qint64 id = 0;
        QString label;
    };
    virtual QList<Entry> entries() const = 0;
    virtual QList<qint64> chosen() const = 0;
    virtual void tapped(qint64 id) = 0;
    virtual bool multipleChoice() const { return false; }
    void showText();
    void closeSheet();

    TextController *m_text;
    ActionSheet *m_sheet;
    QPointer<QWidget> m_rows;
};

// "fournisseur_picker": one supplier id, or null once the chosen one is tapped again.
class SupplierPickerView final : public IdPickerView
{
    Q_OBJECT
public:
    explicit SupplierPickerView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    void tap(qint64 id) { tapped(id); }

private:
    QList<Entry> entries() const override;
    QList<qint64> chosen() const override;
    void tapped(qint64 id) override;

    ElementInputs m_inputs;
    std::optional<qint64> m_chosen;
    ShownMemo<Value> m_seen;
    bool m_watching = false;
};

// "affectation_workflow": the parent process (or processes) of the open process, among the
// candidates the engine loads. Storing the choice makes the engine assign the process.
class AssignWorkflowView final : public IdPickerView
{
    Q_OBJECT
public:
    explicit AssignWorkflowView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    void tap(qint64 id) { tapped(id); }
    // The ids the sheet shows chosen for a stored value.
    static QList<qint64> selectionOf(const Value &value, bool multiple);

private:
    QList<Entry> entries() const override;
    QList<qint64> chosen() const override;
    void tapped(qint64 id) override;
    bool multipleChoice() const override { return m_multiple; }
    Value fieldValue() const;

    ElementInputs m_inputs;
    std::optional<qint64> m_askedFor;
    bool m_multiple = false;
    bool m_watching = false;
};

// "button_workflow_creator": creates a child process of an allowed model and opens it.
class ButtonCreateWorkflowView final : public ElementView
{
    Q_OBJECT
public:
    explicit ButtonCreateWorkflowView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    BaseButton *button() const { return m_button; }
    // The models the user may create a child of, in the order of the loaded list.
    QList<qint64> allowedModels() const;
    void press();
    // The choice in the sheet of several models.
    void create(qint64 modelId);

private:
    void refresh();

    QVBoxLayout *m_column;
    QPointer<BaseButton> m_button;
    ElementInputs m_inputs;
    ShownMemo<std::pair<QString, bool>> m_shown;
    bool m_watching = false;
};

// "button_sequencing": shows whether the step uses sequencing; a mandatory one fails the step's
// validation until it does.
class ButtonSequencingView final : public ElementView
{
    Q_OBJECT
public:
    explicit ButtonSequencingView(StepForm &form, QWidget *parent = nullptr);
    void setInputs(const ElementInputs &inputs) override;
    BaseButton *button() const { return m_button; }
    QLabel *icon() const { return m_icon; }
    RequiredMessage *required() const { return m_required; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeIcon();

    QPointer<BaseButton> m_button;
    QWidget *m_frame;
    QLabel *m_icon;
    RequiredMessage *m_required;
    ShownMemo<QString> m_shown;
};

} // namespace tarvik
