/*
 * Builds the tickable rows of a picker's sheet and keeps their marks in step with the chosen
 * values. Both lists work the same way: the constructor makes one CheckMarkRow per entry with a
 * divider between them, and a row's tap calls back into its list, which updates its own state,
 * redraws the marks through refresh() and only then tells the caller. The rows hold no choice of
 * their own: m_ticked or m_chosen decides, and a row is matched to it by its key. An empty list
 * shows a NoneItem and has no rows.
 */
#include "components/sheets/option_lists.h"

#include "components/shared/placeholders.h"
#include "theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace tarvik {

namespace {

struct OptionListLook
{
    int margin = 0; // around the list
    int rowPadding = 0;
    int rowHeight = 0;
    int fontSize = 0;
    QColor text;
    QColor mark;
    QColor divider;
};

OptionListLook makeOptionListLook(const ThemeData &t)
{
    OptionListLook l;
    l.margin = t.spaceM;
    l.rowPadding = t.spaceM;
    l.rowHeight = t.touchTarget;
    l.fontSize = t.fontM;
    l.text = t.textStrong;
    l.mark = t.primary;
    l.divider = t.line;
    return l;
}

const OptionListLook &optionListLook(const ThemeData &theme = currentTheme())
{
    return lookOf(theme, &makeOptionListLook);
}

QString optionListStyle(const ThemeData &theme)
{
    const OptionListLook &l = optionListLook(theme);
    // The calls fill the lowest free number first: the text colour takes %1, the font size takes
    // both places of %2, and the last call fills %3 and %4 together. A new placeholder must keep
    // that order.
    return QStringLiteral("QLabel[kind=\"checkRowLabel\"] { color: %1; font-size: %2px; }\n"
                          "QLabel[kind=\"checkRowMark\"] { color: %3; font-size: %2px; "
                          "font-weight: 700; }\n"
                          "QFrame[kind=\"checkRowDivider\"] { background: %4; border: none; "
                          "min-height: 1px; max-height: 1px; }\n")
            .arg(cssColour(l.text))
            .arg(l.fontSize)
            .arg(cssColour(l.mark), cssColour(l.divider));
}

QVBoxLayout *listColumn(QWidget *list)
{
    auto *column = new QVBoxLayout(list);
    const int m = optionListLook().margin;
    column->setContentsMargins(m, m, m, m);
    column->setSpacing(0);
    return column;
}

void addDivider(QVBoxLayout *column, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setProperty("kind", QStringLiteral("checkRowDivider"));
    column->addWidget(line);
}

} // namespace

void styleCheckRows(QWidget &root)
{
    setLookStyle(root, &optionListStyle);
}

QString optionLabel(const std::optional<ValueMap> &translations, const QString &option)
{
    // An entry that is not text counts as missing, so the option itself is shown rather than an
    // empty label.
    if (translations) {
        const Value &label = translations->value(MapKey(option));
        if (label.isText())
            return label.toText();
    }
    return option;
}

// ---- CheckMarkRow

CheckMarkRow::CheckMarkRow(const QString &key, const QString &label, bool checked,
                           std::function<void()> onTapped, QWidget *parent)
    : QWidget(parent), m_key(key), m_label(new QLabel(label, this)),
      m_mark(new QLabel(QStringLiteral("✓"), this)), m_onTapped(std::move(onTapped))
{
    setObjectName(QStringLiteral("checkRow"));
    setProperty("key", key);
    setCursor(Qt::PointingHandCursor);
    const OptionListLook &l = optionListLook();
    setMinimumHeight(l.rowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(l.rowPadding, 0, l.rowPadding, 0);
    m_label->setProperty("kind", QStringLiteral("checkRowLabel"));
    m_label->setWordWrap(true);
    // A label aligns by its text's own direction: a French name in an Arabic window would hug
    // the left edge, away from the row's start.
    m_label->setAlignment(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)
                          | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_mark->setProperty("kind", QStringLiteral("checkRowMark"));
    row->addWidget(m_label, 1);
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    // Goes through setChecked() so that the mark's room is reserved from the start, even for a row
    // that begins unticked.
    setChecked(checked);
}

void CheckMarkRow::setChecked(bool checked)
{
    m_checked = checked;
    // The mark keeps its room, so that the label does not move.
    QSizePolicy keep = m_mark->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_mark->setSizePolicy(keep);
    m_mark->setVisible(checked);
}

void CheckMarkRow::tap()
{
    if (m_onTapped) {
        // A copy: the callback may delete this row.
        const std::function<void()> run = m_onTapped;
        run();
    }
}

void CheckMarkRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    QWidget::mouseReleaseEvent(event);
}

// ---- DropdownOptionList

DropdownOptionList::DropdownOptionList(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params))
{
    setObjectName(QStringLiteral("dropdownOptionList"));
    setLookStyle(*this, &optionListStyle);
    QVBoxLayout *column = listColumn(this);
    // With no options the current value is not looked at, and ticked() stays empty.
    if (m_params.options.isEmpty()) {
        column->addWidget(new NoneItem(this), 0, Qt::AlignHCenter);
        return;
    }
    for (qsizetype i = 0; i < m_params.options.size(); ++i) {
        const QString option = m_params.options.at(i);
        if (i > 0)
            addDivider(column, this);
        // Rows start unticked, since setCurrent() below sets the marks once all of them exist. The
        // option is captured by value because the loop's variable is gone by the time of a tap.
        auto *row = new CheckMarkRow(
                option, optionLabel(m_params.translations, option), false,
                [this, option] { tapped(option); }, this);
        m_rows.append(row);
        column->addWidget(row);
    }
    column->addStretch(1);
    setCurrent(m_params.current);
}

void DropdownOptionList::setCurrent(const Value &current)
{
    m_params.current = current;
    // The absent value is stored, but the ticks stay as they were, so a tick set by a tap survives
    // it.
    if (current.isNull())
        return;
    if (m_params.multiple) {
        QStringList ticked;
        // Row keys are texts, so a value of another type is compared through its text form.
        for (const Value &v : current.toList())
            ticked.append(v.isText() ? v.toText() : v.textForm());
        m_ticked = ticked;
    } else {
        m_ticked = {current.isText() ? current.toText() : current.textForm()};
    }
    refresh();
}

CheckMarkRow *DropdownOptionList::rowFor(const QString &option) const
{
    // Should an option occur twice, this gives its first row, while refresh() ticks both.
    for (CheckMarkRow *row : m_rows) {
        if (row->key() == option)
            return row;
    }
    return nullptr;
}

// Works on a copy and keeps the order of the taps, not that of the options. With several allowed,
// {A} and a tap on B give {A, B}, and a tap on A then gives {B}. With one allowed, {A} and a tap
// on B give {B}.
QStringList DropdownOptionList::afterTap(const QStringList &ticked, const QString &option,
                                         bool multiple)
{
    QStringList next = ticked;
    if (next.contains(option)) {
        next.removeAll(option);
        // A single choice taken back becomes one empty text instead of an empty list, so {A} and a
        // tap on A give {""}. An option that is itself the empty text is then the ticked one.
        if (!multiple && next.isEmpty())
            next = {QString()};
    } else if (multiple) {
        next.append(option);
        // The empty text stands for no choice and must not stay beside a real one: {""} and a tap
        // on A give {A}. For the same reason the empty option cannot be ticked here.
        next.removeAll(QString());
    } else {
        next = {option};
    }
    return next;
}

void DropdownOptionList::tapped(const QString &option)
{
    m_ticked = afterTap(m_ticked, option, m_params.multiple);
    // The marks are redrawn before the caller is told, because the callback may replace or delete
    // this list.
    refresh();
    if (!m_params.onSelected)
        return;
    const std::function<void(const Value &)> run = m_params.onSelected;
    // With several allowed the caller gets the whole new list, which is empty after the last tick
    // is removed; otherwise it gets the tapped option alone.
    if (m_params.multiple) {
        ValueList list;
        for (const QString &t : m_ticked)
            list.append(Value(t));
        run(Value(std::move(list)));
    } else {
        run(Value(option));
    }
}

void DropdownOptionList::refresh()
{
    for (CheckMarkRow *row : m_rows)
        row->setChecked(m_ticked.contains(row->key()));
}

// ---- DropdownList

DropdownList::DropdownList(QList<Status> statuses, std::optional<qint64> chosen,
                           std::function<void(qint64)> onSelected, QWidget *parent)
    : QWidget(parent), m_chosen(chosen)
{
    setObjectName(QStringLiteral("statusList"));
    setLookStyle(*this, &optionListStyle);
    QVBoxLayout *column = listColumn(this);
    if (statuses.isEmpty()) {
        column->addWidget(new NoneItem(this), 0, Qt::AlignHCenter);
        return;
    }
    // The rows share one callback through this pointer, so each row's closure does not carry its
    // own copy of it.
    auto report = std::make_shared<std::function<void(qint64)>>(std::move(onSelected));
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        const Status &s = statuses.at(i);
        if (i > 0)
            addDivider(column, this);
        // The id is copied out because s refers into the constructor's argument, which does not
        // live until the tap.
        const qint64 id = s.id;
        auto *row = new CheckMarkRow(
                QString::number(id), s.libelle, false,
                [this, id, report] {
                    // A tap on the state already chosen keeps it chosen and reports it again;
                    // unlike the option list, there is no way to untick by tapping.
                    m_chosen = id;
                    refresh();
                    if (*report) {
                        // The local copy keeps the callback alive while it runs, even if it
                        // deletes this list and its rows.
                        const std::function<void(qint64)> run = *report;
                        run(id);
                    }
                },
                this);
        m_rows.append(row);
        column->addWidget(row);
    }
    column->addStretch(1);
    refresh();
}

// Only redraws: onSelected is not called, so an owner can call this from its own callback without
// a loop. An empty value clears the marks.
void DropdownList::setChosen(std::optional<qint64> chosen)
{
    m_chosen = chosen;
    refresh();
}

CheckMarkRow *DropdownList::rowFor(qint64 id) const
{
    for (CheckMarkRow *row : m_rows) {
        // The key is the id in decimal, as the constructor wrote it: id 12 is found as "12". Both
        // places must use the same form.
        if (row->key() == QString::number(id))
            return row;
    }
    return nullptr;
}

void DropdownList::refresh()
{
    for (CheckMarkRow *row : m_rows)
        row->setChecked(m_chosen && row->key() == QString::number(*m_chosen));
}

} // namespace tarvik
