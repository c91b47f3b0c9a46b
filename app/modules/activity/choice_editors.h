#pragma once

// The section of the reading definition form for the choice types: the options with their
// non-conformity flag, the optional display of follow-up readings and, while it is on, the
// follow-up readings a non-conform option reveals at capture. Each control delivers its value
// with the key the form writes it under.

#include "components/shared/tiles.h" // the inline getter of a tile needs the whole class
#include "models/activity/survey.h"
#include "models/process/option.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tarvik {
class ActionSheet;
class BaseInput;
class CheckboxTile;
class CheckMarkRow;
class TextController;
} // namespace tarvik

namespace tarvik::activity_setup {

// The form's change callback: a key of the reading data and its new value.
using FieldChanged = std::function<void(const QString &key, const Value &value)>;

// One row of the option editor; the key follows the row through renumbering.
struct Choice
{
    QString key;
    Option option;

    friend bool operator==(const Choice &, const Choice &) = default;
};

inline constexpr int kMaxChoices = 20;

// The rows of the options of a stored reading; one empty option for none.
QList<Choice> initialChoices(const QList<Option> &options);
// Options numbered 1, 2, 3 ... in row order.
QList<Choice> renumbered(QList<Choice> rows);
// The stored follow-up ids as integers; items that give none are dropped.
QList<qint64> followUpIds(const ValueList &stored);
// The readings that may be follow-ups of the edited one: those no reading has as follow-up,
// and those the edited one has.
QList<Survey> getRootSurveys(const QList<Survey> &readings, qint64 editedId);

class ChoiceInput final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        Choice choice{};
        bool readOnly = false;
        std::function<void(const Choice &)> onChanged{};
        std::function<void(const Choice &)> onRemove{};
    };
    explicit ChoiceInput(Params params, QWidget *parent = nullptr);

    Choice choice() const { return m_params.choice; }
    void setNumber(qint64 number);
    // Shows the error outline on an empty label; false then.
    bool validate();

    BaseInput *labelInput() const { return m_label; }
    QToolButton *removeButton() const { return m_remove; }
    CheckboxTile *ncBox() const { return m_nc; }
    QLabel *title() const { return m_title; }

private:
    void buildNc();
    void showValidity();

    Params m_params;
    QLabel *m_title;
    QToolButton *m_remove;
    BaseInput *m_label;
    QPointer<CheckboxTile> m_nc;
    QWidget *m_ncHolder;
    bool m_checked = false; // validated once: the outline follows the label from then on
};

class ChoiceSelection final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        QList<Option> options{};
        FieldChanged onChanged{};
        bool readOnly = false;
        bool sidePanel = false;
    };
    explicit ChoiceSelection(Params params, QWidget *parent = nullptr);

    QList<Choice> rows() const { return m_rows; }
    QList<ChoiceInput *> inputs() const;
    QToolButton *addButton() const { return m_add; }
    // False while an option has an empty label.
    bool validate();

    void addChoice();
    void removeChoice(const Choice &row);
    void changeInput(const Choice &row);

private:
    void relayout();
    void emitToParent();

    Params m_params;
    QList<Choice> m_rows;
    QHash<QString, QPointer<ChoiceInput>> m_views;
    QVBoxLayout *m_list;
    QToolButton *m_add;
};

class ShowOptions final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        bool show = false;
        bool readOnly = false;
        FieldChanged onChanged{};
    };
    explicit ShowOptions(Params params, QWidget *parent = nullptr);

    // The form's flag at a rebuild.
    void setShow(bool show);
    bool show() const { return m_show; }
    CheckboxTile *box() const { return m_box; }

private:
    void build();

    Params m_params;
    bool m_show = false;
    QPointer<CheckboxTile> m_box;
};

class CibleSelection final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        ValueList followUps{}; // as stored
        FieldChanged onChanged{};
        qint64 editedId = 0; // 0 for a new reading
        bool readOnly = false;
    };
    explicit CibleSelection(Params params, QWidget *parent = nullptr);

    // The form's list at a rebuild; a different one replaces the selection.
    void setFollowUps(const ValueList &followUps);
    // The readings of the equipment, at each state of the reading definitions' holder.
    void setReadings(const QList<Survey> &readings);

    QList<qint64> selected() const { return m_selected; }
    QList<Survey> candidates() const { return m_candidates; }
    // The names of the selected candidates, in candidate order.
    QString shownText() const;
    // Null without candidates.
    ActionSheet *field() const { return m_field; }
    QLabel *noData() const { return m_noData; }
    QList<CheckMarkRow *> openRows() const;

private:
    void rebuild();
    QWidget *buildList(const QString &search, QWidget *parent);
    void toggle(qint64 id);

    Params m_params;
    QList<Survey> m_readings;
    QList<Survey> m_candidates;
    QList<qint64> m_selected;
    QVBoxLayout *m_column;
    QWidget *m_slot = nullptr;
    QPointer<ActionSheet> m_field;
    QPointer<QLabel> m_noData;
    QPointer<QWidget> m_list;
    TextController *m_text;
};

} // namespace tarvik::activity_setup
