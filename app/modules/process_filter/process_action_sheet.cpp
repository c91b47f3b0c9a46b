/*
 * Lets the user pick one or several processes from a searchable list opened from a form field.
 * ProcessActionSheet shows the chosen names in its field and builds, for each search text, a
 * ProcessList of the matching candidates. A tap goes through tapProcess, which works out both the
 * new selection and the value to report; the list updates its marks and passes the value up to the
 * owner's callback. The field's text changes only when the owner hands a value back through
 * update().
 */
#include "modules/process_filter/process_action_sheet.h"

#include "components/inputs/text_controller.h"
#include "components/shared/placeholders.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/autocomplete_sheet.h"
#include "components/sheets/bottom_sheet.h"
#include "core/utils/utilities.h"
#include "modules/process_filter/process_filter_look.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// Null gives an empty selection in both modes. Otherwise the value is read as a list of ids when
// `multiple` is set, and as a single id when not.
QList<qint64> selectionOf(const Value &selected, bool multiple)
{
    QList<qint64> out;
    if (selected.isNull())
        return out;
    if (multiple) {
        for (const Value &id : selected.toList())
            out.append(id.toInt());
    } else {
        out.append(selected.toInt());
    }
    return out;
}

// One tappable row: the short name and, when chosen, a check mark at the end.
class ProcessRow final : public QWidget
{
public:
    ProcessRow(const QString &name, std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        const ProcessFilterLook &look = processFilterLook();
        setMinimumHeight(look.rowHeight);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(look.rowPaddingH, 0, look.rowPaddingH, 0);
        // The labels are created without a parent; adding them to the row's layout makes them
        // children of this widget, which then deletes them.
        auto *label = new QLabel(name);
        label->setObjectName(QStringLiteral("processPickerName"));
        // Latin names keep to the start of the row in a right-to-left window too.
        label->setAlignment((QGuiApplication::isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft)
                            | Qt::AlignAbsolute | Qt::AlignVCenter);
        row->addWidget(label, 1);
        m_check = new QLabel(QStringLiteral("\u2713"));
        m_check->setObjectName(QStringLiteral("processPickerCheck"));
        row->addWidget(m_check);
    }
    void setChecked(bool checked) { m_check->setVisible(checked); }
    // Asks isHidden() and not isVisible(), because a mark that is switched on still counts as
    // invisible while the row's window is not shown.
    bool isChecked() const { return !m_check->isHidden(); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the row does nothing, so the user can slide off it to give up a tap.
        if (rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
    QLabel *m_check;
};

} // namespace

// Several names come in the order of the candidates, not of the selection: with candidates 4 "A"
// and 7 "B", a selection of 7 then 4 reads "A, B". Chosen ids without a candidate are left out.
QString processPickerText(const QList<Process> &candidates, const Value &selected, bool multiple)
{
    if (selected.isNull() || candidates.isEmpty())
        return {};
    if (multiple) {
        const QList<qint64> ids = selectionOf(selected, true);
        QStringList names;
        for (const Process &p : candidates)
            if (ids.contains(p.id))
                names.append(p.name.value_or(QString()));
        return names.join(QStringLiteral(", "));
    }
    for (const Process &p : candidates)
        if (p.id == selected.toInt())
            return p.name.value_or(QString());
    return {};
}

QList<Process> matchingProcesses(const QList<Process> &candidates, const QString &search)
{
    // An empty search skips the name test, so processes without a name are listed too.
    if (search.isEmpty())
        return candidates;
    QList<Process> out;
    for (const Process &p : candidates)
        if (searchWithoutAccents(p.name, search))
            out.append(p);
    return out;
}

// Tapping a chosen process removes it in both modes. With several allowed, 4 chosen and 7 tapped
// gives 4 and 7; with a single choice, 7 replaces 4.
ProcessTap tapProcess(const QList<qint64> &selection, qint64 id, bool multiple)
{
    QList<qint64> next = selection;
    const bool wasChosen = next.contains(id);
    if (wasChosen)
        next.removeAll(id);
    else if (multiple)
        next.append(id);
    else
        next = {id};
    // Clearing the last choice is reported as an empty list here, but as a null value in single
    // mode.
    if (multiple) {
        ValueList ids;
        for (qint64 chosen : std::as_const(next))
            ids.append(Value(chosen));
        return {next, Value(ids)};
    }
    return {next, wasChosen ? Value() : Value(id)};
}

ProcessList::ProcessList(const QList<Process> &processes, const Value &selected, bool multiple,
                         std::function<void(const Value &)> onChanged, QWidget *parent)
    : QWidget(parent), m_processes(processes), m_multiple(multiple),
      m_onChanged(std::move(onChanged)), m_selection(selectionOf(selected, multiple))
{
    setLookStyle(*this, &processFilterStyle);
    setProperty("kind", QStringLiteral("filterSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // No rows are made in this case, so m_rows stays empty and the scroll area is not built.
    if (m_processes.isEmpty()) {
        column->addWidget(new NoneItem, 0, Qt::AlignHCenter);
        column->addStretch();
        return;
    }
    auto *inner = new QWidget;
    auto *rows = new QVBoxLayout(inner);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < m_processes.size(); ++i) {
        if (i > 0) {
            auto *divider = new QFrame;
            divider->setProperty("kind", QStringLiteral("filterDivider"));
            rows->addWidget(divider);
        }
        // The row keeps its index, which must stay the same in m_rows and m_processes: tap() and
        // refreshChecks() rely on it. Dividers are therefore not added to m_rows.
        auto *row = new ProcessRow(m_processes[i].name.value_or(QString()), [this, i] { tap(i); });
        row->setObjectName(QString::number(m_processes[i].id));
        rows->addWidget(row);
        m_rows.append(row);
    }
    rows->addStretch();
    auto *area = new QScrollArea;
    area->setObjectName(QStringLiteral("processFilterScroll"));
    area->viewport()->setAutoFillBackground(false);
    inner->setObjectName(QStringLiteral("processFilterList"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(inner);
    column->addWidget(area);
    // Each check mark starts out shown, so this first pass is what hides those of the processes
    // not chosen.
    refreshChecks();
}

// The callback comes last because the owner may react by closing the sheet this list is in; the
// selection and marks are up to date by then and nothing of the list is used afterwards.
void ProcessList::tap(int row)
{
    const ProcessTap next = tapProcess(m_selection, m_processes[row].id, m_multiple);
    m_selection = next.selection;
    refreshChecks();
    if (m_onChanged)
        m_onChanged(next.reported);
}

void ProcessList::refreshChecks()
{
    // The cast holds because the constructor puts nothing but ProcessRow objects into m_rows.
    for (int i = 0; i < m_rows.size(); ++i)
        static_cast<ProcessRow *>(m_rows[i])->setChecked(m_selection.contains(m_processes[i].id));
}

ProcessActionSheet::ProcessActionSheet(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_controller(std::make_unique<TextController>())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_field = new ActionSheet(m_controller.get());
    m_field->setObjectName(m_params.elementKey);
    m_field->setLabel(m_params.label);
    if (m_params.validator)
        m_field->setValidator(m_params.validator);
    m_field->setValid(m_params.valid);
    m_field->setReadOnly(m_params.readOnly);
    m_field->setContent([this](QWidget *parent) -> QWidget * {
        auto *sheet = new AutocompleteSheet(
                [this](const QString &search, QWidget *resultsParent) -> QWidget * {
                    // Each new list starts from m_params.value, not from the previous list's
                    // selection, so after a new search the marks follow the value last given
                    // through update().
                    auto *list = new ProcessList(
                            matchingProcesses(m_params.processes, search), m_params.value,
                            m_params.multiple,
                            [this](const Value &value) {
                                // The owner hears of the choice before cancelActionSheet is
                                // called, which is told whether several choices are allowed.
                                if (m_params.onChanged)
                                    m_params.onChanged(value);
                                cancelActionSheet(m_field, m_params.multiple);
                            },
                            resultsParent);
                    // Multiplying first keeps a whole-number percentage from being cut to 0: with
                    // 60 percent, a window 800 high gives 480.
                    const int height = window()->height() * processFilterLook().pickerPercent / 100;
                    list->setMinimumHeight(height);
                    return list;
                },
                nullptr, parent);
        return sheet;
    });
    column->addWidget(m_field);
    m_controller->setText(processPickerText(m_params.processes, m_params.value, m_params.multiple));
}

// Left to the base class, the field would be deleted only after m_params and m_controller, which
// it uses, are already destroyed.
ProcessActionSheet::~ProcessActionSheet()
{
    // The field's open sheet calls back into these parameters: it goes first.
    delete m_field;
}

void ProcessActionSheet::update(const Value &value, const QList<Process> &processes)
{
    // The parameters are replaced as well as the text, because lists built later read them; a list
    // already on screen is not rebuilt here.
    m_params.value = value;
    m_params.processes = processes;
    m_controller->setText(processPickerText(processes, value, m_params.multiple));
}

QString ProcessActionSheet::text() const
{
    return m_controller->text();
}

} // namespace tarvik
