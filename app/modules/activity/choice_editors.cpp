/*
 * Builds the form controls that edit a reading's choice options, its optional-display flag and its
 * follow-up readings, with the functions that turn stored data into their working lists.
 * ChoiceSelection holds the ordered rows and keeps one ChoiceInput per row key; edits come back
 * through changeInput, while adding and removing renumber the rows and lay them out again. Each of
 * these paths ends by handing the whole option list to the form's callback. ShowOptions redraws
 * its tile for each new value. CibleSelection has no candidates until setReadings is called, and
 * its ticks reach the form only when the sheet closes.
 */
#include "modules/activity/choice_editors.h"

#include "components/core/tarvik_icons.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/shared/tiles.h"
#include "components/sheets/action_sheet.h"
#include "components/sheets/autocomplete_sheet.h"
#include "components/sheets/option_lists.h"
#include "core/translation_service.h"
#include "modules/activity/reading_inputs.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSet>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace tarvik::activity_setup {

namespace {

QVBoxLayout *choiceColumn(QWidget *owner, int spacing = 0)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// A random key cannot meet the numeric keys that initialChoices gives. With rows keyed 1, 2, 3,
// removing the second and adding one gives a row numbered 3 while the key "3" still belongs to the
// row now numbered 2.
QString newRowKey()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The look of the section, from the theme; the grey of "no data" keeps 4.5:1 on its fill.
QString choiceEditorStyle()
{
    const ThemeData &t = currentTheme();
    // The arguments fill %1 to %8 in the order given, and %2 and %4 are used more than once, so a
    // new colour belongs at the end of the list. The rule with [locked="true"] has one more
    // attribute than the plain one and so wins over its colour.
    return QStringLiteral("QToolButton[kind=\"releveRemove\"] { color: %1; border: none; "
                          "background: transparent; }"
                          "QToolButton[kind=\"releveAdd\"] { color: %2; border: 1px solid %3; "
                          "border-radius: %4px; background: transparent; }"
                          "QToolButton[kind=\"releveAdd\"][locked=\"true\"] { color: %5; }"
                          "QLabel[kind=\"releveTitle\"] { color: %2; font-weight: 700; }"
                          "QLabel[kind=\"releveNoData\"] { color: %6; background: %7; "
                          "padding: %8px; border-radius: %4px; }")
            .arg(cssColour(t.iconMuted), cssColour(t.textStrong), cssColour(t.line),
                 QString::number(t.radiusS), cssColour(t.markDisabled), cssColour(t.inputLabel),
                 cssColour(t.subtleFill), QString::number(t.spaceM));
}

// An absent list gives an empty set, and repeated ids fall together.
QSet<qint64> followUpSet(const std::optional<TypedList<Value>> &list)
{
    QSet<qint64> ids;
    if (list) {
        for (qint64 id : followUpIds(list->values()))
            ids.insert(id);
    }
    return ids;
}

} // namespace

// The stored number serves as the row's first key and stays its key when renumbering changes the
// number. Stored numbers are kept as they are here; gaps close only at the next add or remove.
QList<Choice> initialChoices(const QList<Option> &options)
{
    QList<Choice> rows;
    for (const Option &o : options)
        rows.append({QString::number(o.choix), o});
    if (rows.isEmpty())
        rows.append({QStringLiteral("1"), Option{1, QString(), false}});
    return rows;
}

// Works on its own copy and changes numbers only: rows numbered 1, 3 become 1, 2 with their keys
// untouched, so each view stays with its row.
QList<Choice> renumbered(QList<Choice> rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i].option.choix = i + 1;
    return rows;
}

// Integers are taken directly, other items through their text form, which must be a whole number:
// "12" gives 12, "12a" is dropped. Order and duplicates are kept.
QList<qint64> followUpIds(const ValueList &stored)
{
    QList<qint64> ids;
    for (const Value &item : stored) {
        if (item.isInt()) {
            ids.append(item.toInt());
            continue;
        }
        bool ok = false;
        const qint64 id = item.textForm().toLongLong(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

// Collects the follow-ups of all readings, then lets through those nobody claims and those the
// edited reading claims itself. If reading 1 has follow-up 2 and reading 3 has follow-up 4,
// editing 1 keeps 2 on offer and leaves 4 out.
QList<Survey> getRootSurveys(const QList<Survey> &readings, qint64 editedId)
{
    QSet<qint64> all;
    for (const Survey &s : readings)
        all.unite(followUpSet(s.optionReleves));
    // Taken from the readings passed in, not from the current ticks, so unticking a follow-up in
    // the sheet does not take it off the list. An id that matches no reading leaves this empty.
    QSet<qint64> own;
    for (const Survey &s : readings) {
        if (s.id == editedId) {
            own = followUpSet(s.optionReleves);
            break;
        }
    }
    QList<Survey> candidates;
    for (const Survey &s : readings) {
        if (!all.contains(s.id) || own.contains(s.id))
            candidates.append(s);
    }
    return candidates;
}

// ---- ChoiceInput

ChoiceInput::ChoiceInput(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_title(new LeadingLabel(this)),
      m_remove(new QToolButton(this)), m_label(new BaseInput(BaseInput::Lines::One, nullptr, this)),
      m_ncHolder(new QWidget(this))
{
    setObjectName(QStringLiteral("choiceInput"));
    const ThemeData &theme = currentTheme();
    QVBoxLayout *column = choiceColumn(this, theme.spaceS);
    m_title->setProperty("kind", QStringLiteral("releveTitle"));
    // Indented to the label column, past the remove button; a layout's indent follows the
    // writing direction.
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addSpacing(theme.touchTarget);
    titleRow->addWidget(m_title, 1);
    column->addLayout(titleRow);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The button's text is a glyph of the icon font, so font and text must be set together.
    QFont glyphs(TarvikIcons::fontFamily());
    glyphs.setPixelSize(theme.fontXl);
    m_remove->setFont(glyphs);
    m_remove->setText(QString(TarvikIcons::getIconData(QStringLiteral("icon-poubelle"))));
    m_remove->setProperty("kind", QStringLiteral("releveRemove"));
    m_remove->setMinimumSize(theme.touchTarget, theme.touchTarget);
    m_remove->setAccessibleName(uiText(u"Supprimer"));
    m_remove->setEnabled(!m_params.readOnly);
    // Hands over the whole row, of which ChoiceSelection compares only the key.
    connect(m_remove, &QToolButton::clicked, this, [this] {
        if (m_params.onRemove)
            m_params.onRemove(m_params.choice);
    });
    row->addWidget(m_remove);

    // Filled before the signal is connected, so that setting the stored label cannot count as an
    // edit.
    m_label->setInitialValue(m_params.choice.option.choi);
    m_label->setReadOnly(m_params.readOnly);
    // The row's own copy takes the text first, since both the outline and the callback read it
    // from there.
    connect(m_label, &BaseInput::changed, this, [this](const QString &text) {
        m_params.choice.option.choi = text;
        showValidity();
        if (m_params.onChanged)
            m_params.onChanged(m_params.choice);
    });
    row->addWidget(m_label, 1);
    // Gives the holder the layout that buildNc adds the tile to; it must exist before buildNc
    // runs.
    choiceColumn(m_ncHolder);
    // At its full width: the stretching field would elide "NC" to nothing.
    m_ncHolder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(m_ncHolder);
    column->addLayout(row);
    buildNc();
    setNumber(m_params.choice.option.choix);
}

// Replaces the tile with one made from the stored flag. The old tile is deleted at once, so this
// must not run inside that tile's own callback; on the first call there is none and the delete
// does nothing.
void ChoiceInput::buildNc()
{
    delete m_nc;
    m_nc = new CheckboxTile({.label = QStringLiteral("NC"),
                             .value = m_params.choice.option.nc,
                             .disabled = m_params.readOnly,
                             .onChanged =
                                     [this](bool nc) {
                                         if (m_params.readOnly)
                                             return;
                                         // Stored before the redraw is queued, because buildNc
                                         // reads the flag from here. The queued call lets the tile
                                         // finish its callback before it is deleted, and is
                                         // dropped if this widget goes first.
                                         m_params.choice.option.nc = nc;
                                         // The tile is drawn afresh with its new value.
                                         QMetaObject::invokeMethod(
                                                 this, [this] { buildNc(); }, Qt::QueuedConnection);
                                         if (m_params.onChanged)
                                             m_params.onChanged(m_params.choice);
                                     }},
                            m_ncHolder);
    // Its whole width, which the tile's own label does not ask for.
    m_nc->label()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_ncHolder->layout()->addWidget(m_nc);
}

// Also writes the number into the row's copy: changeInput replaces the whole row with that copy,
// so a later edit would otherwise bring back the number from before a removal. Does not call
// onChanged.
void ChoiceInput::setNumber(qint64 number)
{
    m_params.choice.option.choix = number;
    m_title->setText(QStringLiteral("Choix ") + QString::number(number));
}

// Does nothing before the first validate(), so a newly added empty row does not start out marked
// as wrong.
void ChoiceInput::showValidity()
{
    if (m_checked)
        m_label->setValid(!m_params.choice.option.choi.isEmpty());
}

bool ChoiceInput::validate()
{
    m_checked = true;
    showValidity();
    return !m_params.choice.option.choi.isEmpty();
}

// ---- ChoiceSelection

ChoiceSelection::ChoiceSelection(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_rows(initialChoices(m_params.options)),
      m_add(new QToolButton)
{
    // The rows were filled from m_params, not from the moved-from argument; this relies on
    // m_params being declared before m_rows.
    setObjectName(QStringLiteral("choiceSelection"));
    // A style sheet reaches the descendants, so the inputs only need their "kind" properties.
    setStyleSheet(choiceEditorStyle());
    const ThemeData &theme = currentTheme();
    QVBoxLayout *column = choiceColumn(this, theme.spaceM);
    // The rows have a layout of their own, which lets relayout use a row's index directly as its
    // layout position.
    auto *list = new QWidget(this);
    m_list = choiceColumn(list, theme.spaceM);
    column->addWidget(list);

    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(theme.spaceS);
    m_add->setParent(this);
    m_add->setText(QStringLiteral("+"));
    m_add->setProperty("kind", QStringLiteral("releveAdd"));
    // Grey for a read-only form only: at the limit the sign stays black.
    m_add->setProperty("locked", m_params.readOnly);
    m_add->setMinimumSize(theme.touchTarget, theme.touchTarget);
    m_add->setAccessibleName(uiText(u"Ajouter un choix"));
    connect(m_add, &QToolButton::clicked, this, &ChoiceSelection::addChoice);
    auto *addText = new QLabel(uiText(u"Ajouter un choix"), this);
    if (m_params.sidePanel) {
        addRow->setContentsMargins(theme.spaceS, 0, theme.spaceS, 0);
        addRow->addWidget(m_add);
        addRow->addWidget(addText);
        addRow->addStretch(1);
    } else {
        addRow->addStretch(1);
        addRow->addWidget(m_add);
        addRow->addWidget(addText);
        addRow->addStretch(1);
    }
    column->addLayout(addRow);
    relayout();
}

// Follows m_rows, since the hash of views has no order of its own.
QList<ChoiceInput *> ChoiceSelection::inputs() const
{
    QList<ChoiceInput *> views;
    for (const Choice &row : m_rows) {
        if (ChoiceInput *view = m_views.value(row.key))
            views.append(view);
    }
    return views;
}

bool ChoiceSelection::validate()
{
    bool valid = true;
    // The call stands before the &&, so every row is checked and outlined even after one has
    // failed.
    for (ChoiceInput *view : inputs())
        valid = view->validate() && valid;
    return valid;
}

// Checks the limit and the read-only flag itself, as it can be called without the button. At 20
// rows it neither changes nor delivers anything.
void ChoiceSelection::addChoice()
{
    if (m_params.readOnly || m_rows.size() >= kMaxChoices)
        return;
    // Renumbering after the append also closes gaps in stored numbers: rows 1, 3 gain a third
    // numbered 3 and end as 1, 2, 3.
    m_rows.append({newRowKey(), Option{m_rows.size() + 1, QString(), false}});
    m_rows = renumbered(m_rows);
    relayout();
    emitToParent();
}

void ChoiceSelection::removeChoice(const Choice &row)
{
    if (m_params.readOnly)
        return;
    // Matched by key alone, so the label or number held in the caller's copy does not matter.
    m_rows.removeIf([&](const Choice &c) { return c.key == row.key; });
    // The list keeps at least one row. The replacement has a new key, so relayout makes an empty
    // input for it and does not reuse the removed one with its text.
    if (m_rows.isEmpty())
        m_rows.append({newRowKey(), Option{1, QString(), false}});
    m_rows = renumbered(m_rows);
    relayout();
    emitToParent();
}

// Stores the edited row without a relayout, because the input already shows what was typed. A key
// that matches no row changes nothing, but the list is still delivered.
void ChoiceSelection::changeInput(const Choice &row)
{
    for (Choice &c : m_rows) {
        if (c.key == row.key) {
            c = row;
            break;
        }
    }
    emitToParent();
}

// Brings the inputs in line with m_rows: drops those whose key is gone, makes the missing ones,
// then numbers and places all. Surviving inputs are reused, which keeps their text and their
// validation state.
void ChoiceSelection::relayout()
{
    QSet<QString> kept;
    for (const Choice &row : std::as_const(m_rows))
        kept.insert(row.key);
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!kept.contains(it.key())) {
            // Its own remove button may be the one being pressed.
            if (*it) {
                (*it)->hide();
                (*it)->deleteLater();
            }
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Choice &row = m_rows.at(i);
        ChoiceInput *view = m_views.value(row.key);
        if (!view) {
            view = new ChoiceInput({.choice = row,
                                    .readOnly = m_params.readOnly,
                                    .onChanged = [this](const Choice &c) { changeInput(c); },
                                    .onRemove =
                                            [this](const Choice &c) {
                                                removeChoice(c);
                                            }},
                                   m_list->parentWidget());
            m_views.insert(row.key, view);
        }
        view->setNumber(row.option.choix);
        // Inserting a widget that is already in the layout moves it. After A is removed from A, B,
        // C, its hidden view is still there until it is deleted; placing B at 0 and C at 1 leaves
        // it behind them.
        m_list->insertWidget(int(i), view);
    }
    m_add->setEnabled(!m_params.readOnly && m_rows.size() < kMaxChoices);
}

// Sends the full list in row order, not the one changed row. The row keys stay inside this widget.
void ChoiceSelection::emitToParent()
{
    if (!m_params.onChanged)
        return;
    ValueList options;
    for (const Choice &row : std::as_const(m_rows))
        options.append(Value::fromRecord(row.option));
    m_params.onChanged(QStringLiteral("choices"), Value(options));
}

// ---- ShowOptions

ShowOptions::ShowOptions(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_show(m_params.show)
{
    setObjectName(QStringLiteral("showOptions"));
    choiceColumn(this);
    build();
}

// Takes the form's value without reporting it back. The early return also protects a running tile:
// if the form answers onChanged by calling this with the same value, build() would delete the tile
// inside its own callback.
void ShowOptions::setShow(bool show)
{
    if (show == m_show)
        return;
    m_show = show;
    build();
}

void ShowOptions::build()
{
    delete m_box;
    m_box = new CheckboxTile({.label = uiText(u"Affichage optionnel"),
                              .value = m_show,
                              .disabled = m_params.readOnly,
                              .onChanged =
                                      [this](bool show) {
                                          if (m_params.readOnly || show == m_show)
                                              return;
                                          // Set before the callback, so that setShow() with this
                                          // value finds nothing to do. The redraw is queued for
                                          // the same reason as in buildNc.
                                          m_show = show;
                                          QMetaObject::invokeMethod(
                                                  this, [this] { build(); }, Qt::QueuedConnection);
                                          if (m_params.onChanged)
                                              m_params.onChanged(QStringLiteral("showOptions"),
                                                                 Value(show));
                                      }},
                             this);
    layout()->addWidget(m_box);
}

// ---- CibleSelection

CibleSelection::CibleSelection(Params params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)), m_selected(followUpIds(m_params.followUps)),
      m_text(new TextController(this))
{
    setObjectName(QStringLiteral("cibleSelection"));
    setStyleSheet(choiceEditorStyle());
    const ThemeData &theme = currentTheme();
    m_column = choiceColumn(this, theme.spaceS);
    auto *title = new LeadingLabel(QStringLiteral("RELEVÉS CIBLES"), this);
    title->setProperty("kind", QStringLiteral("releveTitle"));
    m_column->addWidget(title);
    // Indented under the options; a layout's indent follows the writing direction.
    m_slot = new QWidget(this);
    // rebuild() casts the slot's layout back to QHBoxLayout, so the type must stay the same in
    // both places.
    auto *slotRow = new QHBoxLayout(m_slot);
    slotRow->setContentsMargins(0, 0, 0, 0);
    slotRow->addSpacing(theme.touchTarget);
    m_column->addWidget(m_slot);
    // There are no candidates yet, so this first shows the "no data" label; setReadings replaces
    // it when it finds some.
    rebuild();
}

// Compares with the list the form gave last, not with the current ticks. If the form gave 4 and
// the user has since ticked 7, a rebuild that passes 4 again keeps both.
void CibleSelection::setFollowUps(const ValueList &followUps)
{
    if (followUps == m_params.followUps)
        return;
    m_params.followUps = followUps;
    m_selected = followUpIds(followUps);
    m_text->setText(shownText());
}

void CibleSelection::setReadings(const QList<Survey> &readings)
{
    m_readings = readings;
    m_candidates = getRootSurveys(readings, m_params.editedId);
    rebuild();
}

// With candidates 3 "A" and 5 "B" and the selection 5, 3, 9, the text is "A, B": candidate order
// decides, and 9 has no candidate to give a name.
QString CibleSelection::shownText() const
{
    QStringList names;
    for (const Survey &s : m_candidates) {
        if (m_selected.contains(s.id))
            names.append(s.name);
    }
    return names.join(QStringLiteral(", "));
}

// Searches below the list built last. The guarded pointers turn null when the field or list is
// deleted, which gives an empty result.
QList<CheckMarkRow *> CibleSelection::openRows() const
{
    return m_field && m_field->sheet() && m_list ? m_list->findChildren<CheckMarkRow *>()
                                                 : QList<CheckMarkRow *>();
}

// Refreshes the text in every case, but replaces the widget only when there is no field yet or no
// candidate is left.
void CibleSelection::rebuild()
{
    m_text->setText(shownText());
    const bool any = !m_candidates.isEmpty();
    // An open sheet keeps its field.
    if (any && m_field)
        return;
    delete m_noData;
    delete m_field;
    auto *slotRow = static_cast<QHBoxLayout *>(m_slot->layout());
    if (!any) {
        m_noData = new LeadingLabel(uiText(u"Aucune donnée disponible"), m_slot);
        m_noData->setProperty("kind", QStringLiteral("releveNoData"));
        // The Arabic faces have no italic: the text would show as empty boxes.
        if (!isRightToLeft()) {
            QFont font = m_noData->font();
            font.setItalic(true);
            m_noData->setFont(font);
        }
        slotRow->addWidget(m_noData, 1);
        return;
    }
    m_field = new ActionSheet(m_text, m_slot);
    // The list is made by a function that runs per search text, so it reads the candidates and
    // ticks as they are at that moment.
    m_field->setContent([this](QWidget *holder) -> QWidget * {
        return new AutocompleteSheet(
                [this](const QString &search, QWidget *p) { return buildList(search, p); }, nullptr,
                holder);
    });
    // The selection is delivered here, once per closing, and not at each tick.
    connect(m_field, &ActionSheet::closed, this, [this] {
        if (m_params.onChanged) {
            ValueList ids;
            for (qint64 id : std::as_const(m_selected))
                ids.append(Value(id));
            m_params.onChanged(QStringLiteral("optionReleves"), Value(ids));
        }
    });
    slotRow->addWidget(m_field, 1);
}

QWidget *CibleSelection::buildList(const QString &search, QWidget *parent)
{
    auto *list = new QWidget(parent);
    styleCheckRows(*list);
    QVBoxLayout *rows = choiceColumn(list);
    int shown = 0;
    for (const Survey &s : std::as_const(m_candidates)) {
        if (!nameMatches(s.name, search))
            continue;
        // The divider goes before each shown row but the first, so a filtered list does not begin
        // with a line.
        if (shown++ > 0) {
            auto *line = new QFrame(list);
            line->setProperty("kind", QStringLiteral("checkRowDivider"));
            rows->addWidget(line);
        }
        // Copied, because the candidate list that s refers to can be replaced while the row still
        // exists.
        const qint64 id = s.id;
        rows->addWidget(new CheckMarkRow(
                QString::number(id), s.name, m_selected.contains(id), [this, id] { toggle(id); },
                list));
    }
    rows->addStretch(1);
    // Remembered so that toggle() can reach the rows; a new search puts its list here in place of
    // the last.
    m_list = list;
    return list;
}

// A reading ticked again goes to the end: from 3, 5, toggling 3 twice gives 5, 3. The order
// delivered is thus the order of ticking.
void CibleSelection::toggle(qint64 id)
{
    if (m_params.readOnly)
        return;
    if (m_selected.contains(id))
        m_selected.removeAll(id);
    else
        m_selected.append(id);
    m_text->setText(shownText());
    // Each row's key is its reading id as text, so the marks are set from m_selected and cannot
    // drift from it.
    for (CheckMarkRow *row : openRows())
        row->setChecked(m_selected.contains(row->key().toLongLong()));
}

} // namespace tarvik::activity_setup
