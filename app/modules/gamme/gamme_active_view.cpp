/*
 * Edits the active record of a gamme: its name, the equipment or articles concerned with a state
 * for each, its rows and its comment. GammeTypeActive takes everything through setInputs(), merges
 * two stored records into m_value and passes parts of it to its two tables. Typed text waits in
 * m_pending until a timer or flush() sends it to the engine. GammeEquipmentRelatedTable keeps its
 * own lines, redraws them after each edit and sends an event when one is added, confirmed or
 * removed. Both need setInputs() first, since their events carry the element, model key and
 * columns it stores.
 */
#include "modules/gamme/gamme_active_view.h"

#include "blocs/process_form/process_formula_bloc.h"
#include "components/form/element_view.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/inputs/text_fields.h"
#include "components/layout/responsive.h"
#include "components/routes/screen_routes.h"
#include "components/sheets/bottom_sheet.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/translation_service.h"
#include "models/routine/gamme_value.h"
#include "modules/gamme/gamme_form_look.h"
#include "modules/gamme/gamme_form_services.h"
#include "modules/gamme/gamme_glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace tarvik {

namespace {

// The header and the lines both take their widths from these two sizes, which keeps the columns
// aligned.
constexpr qint64 kItemSize = 30;
constexpr qint64 kStateSize = 20;

// The button has no parent yet; adding it to a layout gives it one. An empty field shows the arrow
// alone, and the "empty" property lets a style tell it from a filled one.
QPushButton *fieldButton(const QString &text)
{
    auto *button
            = new QPushButton(text.isEmpty() ? QStringLiteral("▾") : text + QStringLiteral("  ▾"));
    button->setProperty("kind", QStringLiteral("gammeField"));
    button->setProperty("empty", text.isEmpty());
    return button;
}

// Reports the row that was clicked, not its name, so entries with equal names stay distinct. The
// caller must keep its items in the order of the names. The list is the connection's context, so
// the handler goes when the list does.
QListWidget *choiceList(const QStringList &names, std::function<void(int)> onChosen)
{
    auto *list = new QListWidget;
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name);
        item->setSizeHint(QSize(0, gammeFormLook().touchTarget));
        list->addItem(item);
    }
    QObject::connect(list, &QListWidget::itemClicked, list,
                     [list, onChosen](QListWidgetItem *item) { onChosen(list->row(item)); });
    return list;
}

} // namespace

// ---- GammeEquipmentRelatedTable

GammeEquipmentRelatedTable::GammeEquipmentRelatedTable(std::shared_ptr<GammeFormServices> services,
                                                       QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("gammeEquipmentRelated"));
    // Drawn in the theme's fill, not the scroll area's default.
    setProperty("kind", QStringLiteral("gammeTable"));
    setAttribute(Qt::WA_StyledBackground);
    m_column->setContentsMargins(0, 0, 0, 0);
    // The widget's smallest and largest sizes follow its content, so the scroll area around it
    // learns when lines are added or removed.
    m_column->setSizeConstraint(QLayout::SetMinAndMaxSize);
}

void GammeEquipmentRelatedTable::setInputs(const Metric &element, const ValueList &concern,
                                           bool readOnly, const QString &modelKey,
                                           QList<GammeModeleMetrique> columns)
{
    // Lines are read again only when the stored list differs. Otherwise a line that is half filled
    // in, which exists just in m_lines, would be lost at each build of the owner. A changed list
    // does replace such lines.
    const bool reload = !m_hasInputs || concern != m_concern;
    // A new element, model key or set of columns needs no redraw: the widgets do not show them,
    // and the handlers read the members when an event is sent.
    const bool redraw = reload || readOnly != m_readOnly;
    m_element = element;
    m_concern = concern;
    m_readOnly = readOnly;
    m_modelKey = modelKey;
    m_columns = std::move(columns);
    m_hasInputs = true;
    if (reload) {
        // The lookups are optional; without them the lines are resolved against empty lists.
        const gamme::CellLookups lookups
                = m_services->lookups ? m_services->lookups() : gamme::CellLookups();
        m_lines = gamme::concernLines(concern, lookups.equipment, lookups.articles,
                                      lookups.statuses);
    }
    if (redraw)
        rebuild();
}

void GammeEquipmentRelatedTable::chooseItem(int line, const std::optional<Equipment> &item)
{
    // The line number comes from a sheet that can stay open while lines change, so it is checked
    // again here. A table that has become read-only in the meantime refuses the choice too.
    if (m_readOnly || line < 0 || line >= m_lines.size())
        return;
    m_lines[line].item = item;
    // The text is kept beside the item because the line is drawn from the text. Choosing nothing
    // clears both.
    m_lines[line].itemText = item ? item->name : QString();
    rebuild();
}

void GammeEquipmentRelatedTable::chooseState(int line, const std::optional<Status> &state)
{
    if (m_readOnly || line < 0 || line >= m_lines.size())
        return;
    m_lines[line].state = state;
    m_lines[line].stateText = state ? state->libelle : QString();
    rebuild();
}

void GammeEquipmentRelatedTable::add(int line)
{
    if (m_readOnly || line < 0 || line >= m_lines.size())
        return;
    gamme::ConcernLine &l = m_lines[line];
    // Only a new line that is complete can be added. One being edited belongs to confirm(), and
    // one already saved would be sent twice.
    if (l.saved || l.editing || !l.complete())
        return;
    l.saved = true;
    // Taken before the append below, which may move the list's storage and leave the reference l
    // pointing at nothing.
    const ValueMap entry = gamme::concernEntry(l);
    // An empty line follows, so the user can enter the next one straight away.
    m_lines.append(gamme::ConcernLine{});
    rebuild();
    // Sent last, when the lines are already in their new state: if the engine's change leads back
    // to setInputs(), it finds nothing half done.
    m_services->engine.add(ProcessAddRowToGammeActiveEquipmentEvent{QString::number(m_element.id),
                                                                    m_modelKey, entry, m_columns});
}

// Ends what reopen() began: the line becomes text again and the engine gets an update, with the
// line's id to tell which one. A line without an id sends 0. An incomplete line stays open.
void GammeEquipmentRelatedTable::confirm(int line)
{
    if (m_readOnly || line < 0 || line >= m_lines.size())
        return;
    gamme::ConcernLine &l = m_lines[line];
    if (!l.editing || !l.complete())
        return;
    l.saved = true;
    l.editing = false;
    const ValueMap entry = gamme::concernEntry(l);
    const qint64 id = l.id.value_or(0);
    rebuild();
    m_services->engine.add(ProcessUpdateRowToGammeActiveEquipmentEvent{
            QString::number(m_element.id), m_modelKey, entry, m_columns, id});
}

void GammeEquipmentRelatedTable::reopen(int line)
{
    if (m_readOnly || line < 0 || line >= m_lines.size() || !m_lines.at(line).saved)
        return;
    // These two flags make lineView() draw fields again, with a button that leads to confirm() and
    // not to add(). The engine hears nothing until then, and still has the former entry.
    m_lines[line].saved = false;
    m_lines[line].editing = true;
    rebuild();
}

void GammeEquipmentRelatedTable::remove(int line)
{
    if (m_readOnly || line < 0 || line >= m_lines.size() || !m_lines.at(line).saved)
        return;
    // A copy, because the answer to the question comes later and the list may have changed by
    // then.
    const gamme::ConcernLine l = m_lines.at(line);
    // The dialog can outlast the table, so the handler checks this pointer before it does
    // anything.
    QPointer<GammeEquipmentRelatedTable> self(this);
    const auto removeNow = [self, l] {
        if (!self)
            return;
        // The line is looked up by its id, not by the number it had when the question was asked.
        // With the lines A, B and C, a removal of A while the dialog is open would make number 1
        // mean C instead of B.
        for (qsizetype i = 0; i < self->m_lines.size(); ++i) {
            if (self->m_lines.at(i).saved && self->m_lines.at(i).id == l.id) {
                self->m_lines.removeAt(i);
                break;
            }
        }
        self->rebuild();
        self->m_services->engine.add(ProcessDeleteRowFromGammeActiveEquipmentEvent{
                QString::number(self->m_element.id), self->m_modelKey, gamme::concernEntry(l),
                self->m_columns, l.id.value_or(0)});
    };
    m_services->notify.showConfirmDialog(QString(), uiText(u"Voulez-vous vraiment supprimer ?"),
                                         removeNow);
}

void GammeEquipmentRelatedTable::openItemSheet(int line)
{
    if (m_readOnly || line < 0 || line >= m_lines.size())
        return;
    const gamme::CellLookups lookups
            = m_services->lookups ? m_services->lookups() : gamme::CellLookups();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("gammeEquipmentRelatedTabBar"));
    // The sheet takes at least 70 percent of the window's height: 700 in a window of 1000.
    if (window())
        content->setMinimumHeight(int(window()->height() * 0.7));
    auto *column = new QVBoxLayout(content);
    auto *tabs = new QTabWidget;
    column->addWidget(tabs);
    QPointer<GammeEquipmentRelatedTable> self(this);
    // Stores the choice before closing the sheet. The sheet is closed even when the table has
    // gone, since it is a widget of its own.
    const auto pick = [self, line, content](const std::optional<Equipment> &item) {
        if (self)
            self->chooseItem(line, item);
        cancelActionSheet(content);
    };
    // The order of this list decides the titles: the count is still 0 when the first tab is added,
    // so equipment must come first and articles second.
    for (const QList<Equipment> &items : {lookups.equipment, lookups.articles}) {
        QStringList names;
        for (const Equipment &e : items)
            names.append(e.name);
        // The handler holds its own copy of the items, so a row still means the same item if the
        // lookups change while the sheet is open.
        tabs->addTab(choiceList(names,
                                [items, pick](int row) {
                                    if (row >= 0 && row < items.size())
                                        pick(items.at(row));
                                }),
                     tabs->count() == 0 ? uiText(u"Equipments").toUpper()
                                        : uiText(u"Articles").toUpper());
    }
    BottomSheet::open(this, content);
}

void GammeEquipmentRelatedTable::openStateSheet(int line)
{
    if (m_readOnly || line < 0 || line >= m_lines.size())
        return;
    const QList<Status> statuses
            = (m_services->lookups ? m_services->lookups() : gamme::CellLookups()).statuses;
    QStringList names;
    for (const Status &s : statuses)
        names.append(s.libelle);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("gammeStateSheet"));
    auto *column = new QVBoxLayout(content);
    auto *title = new QLabel(uiText(u"État"));
    title->setProperty("kind", QStringLiteral("gammeHeading"));
    column->addWidget(title);
    QPointer<GammeEquipmentRelatedTable> self(this);
    // Names and statuses come from the same copied list, so a row is valid for both. The sheet
    // closes after a click even if no state could be set.
    column->addWidget(choiceList(names, [self, line, statuses, content](int row) {
        if (self && row >= 0 && row < statuses.size())
            self->chooseState(line, statuses.at(row));
        cancelActionSheet(content);
    }));
    BottomSheet::open(this, content);
}

// Draws the whole table anew from m_lines. Since the rows are replaced together, the line number
// held by each row's handlers matches the list again after a line is added or removed.
void GammeEquipmentRelatedTable::rebuild()
{
    delete m_body;
    m_body = new QWidget(this);
    auto *rows = new QVBoxLayout(m_body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const WindowMetrics metrics = Responsive::metricsOf(*this);
    gamme::ColumnWidthInputs widths;
    widths.columnCount = 2;
    widths.availableWidth
            = metrics.size.width() - metrics.safeArea.left() - metrics.safeArea.right();
    widths.phone = Responsive::isMobile(metrics);
    widths.columnSizes = {kItemSize, kStateSize, 5};
    // The spare width handed to the columns, never below zero: a computed 80 leaves 30, while 40
    // leaves 0.
    const qint64 extra = std::max<qint64>(0, gamme::computeAddMoreSize(widths) - 50);
    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    for (const auto &[text, size] : {std::pair{uiText(u"Equipement/Articles concernés"), kItemSize},
                                     std::pair{uiText(u"État"), kStateSize}}) {
        auto *label = new QLabel(text);
        label->setProperty("kind", QStringLiteral("gammeHeading"));
        label->setFixedWidth(int(gamme::columnWidth(extra, size)));
        headerRow->addWidget(label);
    }
    headerRow->addStretch();
    rows->addWidget(header);
    for (int i = 0; i < m_lines.size(); ++i) {
        QWidget *line = lineView(i);
        // Direct children come in the order in which they joined the line, so lineView() must give
        // it the item's cell first and the state's cell second. Anything placed before them would
        // receive their widths.
        const QList<QWidget *> cells = line->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        if (cells.size() >= 2) {
            cells.at(0)->setFixedWidth(int(gamme::columnWidth(extra, kItemSize)));
            cells.at(1)->setFixedWidth(int(gamme::columnWidth(extra, kStateSize)));
        }
        rows->addWidget(line);
    }
    m_column->addWidget(m_body);
}

// A saved line is plain text with a menu to edit or remove it; any other line has two fields and a
// button. The handlers hold the line's number and not the reference l, which is valid only during
// this call.
QWidget *GammeEquipmentRelatedTable::lineView(int index)
{
    const gamme::ConcernLine &l = m_lines.at(index);
    const GammeFormLook &look = gammeFormLook();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("gammeConcernLine"));
    row->setMinimumHeight(look.rowHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<GammeEquipmentRelatedTable> self(this);
    if (l.saved) {
        auto *item = new QLabel(l.itemText, row);
        item->setProperty("kind", QStringLiteral("gammeCellText"));
        auto *state = new QLabel(l.stateText, row);
        state->setProperty("kind", QStringLiteral("gammeCellText"));
        layout->addWidget(item);
        layout->addWidget(state);
        // Joins the line after the two texts, which keeps those in the places where rebuild()
        // looks for the cells.
        QToolButton *menuButton = gamme::rowMenuButton(uiText(u"Actions de la ligne"));
        menuButton->setParent(row);
        menuButton->setObjectName(QStringLiteral("gammeConcernMenu"));
        menuButton->setEnabled(!m_readOnly);
        auto *menu = new QMenu(menuButton);
        menu->addAction(gamme::glyphIcon(QStringLiteral("icon-modifier"), look.text, look.markSize),
                        uiText(u"Modifier"), this, [self, index] {
                            if (self)
                                self->reopen(index);
                        });
        menu->addAction(gamme::glyphIcon(QStringLiteral("icon-poubelle"), look.text, look.markSize),
                        uiText(u"Supprimer"), this, [self, index] {
                            if (self)
                                self->remove(index);
                        });
        menuButton->setMenu(menu);
        layout->addWidget(menuButton);
        layout->addStretch();
        return row;
    }
    auto *itemCell = new QWidget(row);
    auto *itemRow = new QHBoxLayout(itemCell);
    itemRow->setContentsMargins(0, 0, 0, 0);
    // The link to the detail screen is offered for an item whose type is not set, and only where a
    // navigator exists. It shares a cell with the field, so the line still has one child for the
    // item's column.
    if (l.item && !l.item->type && m_services->navigator) {
        QToolButton *detail = equipmentDetailButton(*m_services->navigator, l.item->id);
        detail->setParent(itemCell);
        itemRow->addWidget(detail);
    }
    QPushButton *item = fieldButton(l.itemText);
    item->setObjectName(QStringLiteral("gammeConcernItem"));
    item->setEnabled(!m_readOnly);
    connect(item, &QPushButton::clicked, this, [self, index] {
        if (self)
            self->openItemSheet(index);
    });
    itemRow->addWidget(item, 1);
    layout->addWidget(itemCell);
    QPushButton *state = fieldButton(l.stateText);
    state->setObjectName(QStringLiteral("gammeConcernState"));
    state->setMinimumWidth(look.stateFieldWidth);
    state->setEnabled(!m_readOnly);
    connect(state, &QPushButton::clicked, this, [self, index] {
        if (self)
            self->openStateSheet(index);
    });
    // The field joins the line here, before the action button is created as a child of it. The
    // other way round, the button would be the second child and take the state column's width.
    layout->addWidget(state);
    auto *action = new QToolButton(row);
    action->setProperty("kind", QStringLiteral("gammeAdd"));
    action->setProperty("ready", l.complete());
    action->setObjectName(l.editing ? QStringLiteral("gammeConcernConfirm")
                                    : QStringLiteral("gammeConcernAdd"));
    gamme::setGlyph(action,
                    l.editing ? QStringLiteral("icon-valider") : QStringLiteral("icon-plus"));
    action->setAccessibleName(l.editing ? uiText(u"Valider") : uiText(u"Ajouter"));
    // The same conditions that add() and confirm() test, shown beforehand on the button. Choosing
    // an item or a state redraws the line, which brings this up to date.
    action->setEnabled(l.complete() && !m_readOnly);
    // Copied out, because the click comes long after the reference l has ended.
    const bool editing = l.editing;
    connect(action, &QToolButton::clicked, this, [self, index, editing] {
        if (!self)
            return;
        if (editing)
            self->confirm(index);
        else
            self->add(index);
    });
    layout->addWidget(action);
    layout->addStretch();
    return row;
}

// ---- GammeTypeActive

GammeTypeActive::GammeTypeActive(std::shared_ptr<GammeFormServices> services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_nameText(new TextController(this)),
      m_commentText(new TextController(this)), m_name(new BaseInput(m_nameText, this)),
      m_concern(new GammeEquipmentRelatedTable(m_services, this)),
      m_table(new GammeTypeTable(m_services, this)), m_rowsRequired(new RequiredMessage(this)),
      m_comment(new InputArea(m_commentText, this))
{
    setObjectName(QStringLiteral("gammeTypeActive"));
    const GammeFormLook &look = gammeFormLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.gap);
    m_name->setObjectName(QStringLiteral("gammeActiveName"));
    m_name->setLabel(uiText(u"Nom de la gamme") + QStringLiteral(" *"));
    m_name->setLabelColor(look.heading);
    m_name->setKeyboard(BaseInput::Keyboard::Text);
    // A name of spaces alone counts as empty.
    m_name->setValidator([](const QString &text) {
        return text.trimmed().isEmpty() ? uiText(u"Champ obligatoire") : QString();
    });
    column->addWidget(m_name);
    auto *concernScroll = new QScrollArea(this);
    concernScroll->setWidgetResizable(true);
    concernScroll->setFrameShape(QFrame::NoFrame);
    concernScroll->setWidget(m_concern);
    concernScroll->setMinimumHeight(look.rowHeight * 2);
    column->addWidget(concernScroll);
    column->addSpacing(10);
    auto *tableScroll = new QScrollArea(this);
    tableScroll->setWidgetResizable(true);
    tableScroll->setFrameShape(QFrame::NoFrame);
    tableScroll->setWidget(m_table);
    tableScroll->setMinimumHeight(look.rowHeight * 3);
    column->addWidget(tableScroll);
    m_rowsRequired->hide();
    column->addWidget(m_rowsRequired);
    m_comment->setObjectName(QStringLiteral("gammeActiveComment"));
    m_comment->setLabel(uiText(u"Commentaire"));
    m_comment->setMinLines(4);
    m_comment->setMaxLines(4);
    column->addWidget(m_comment);

    // A single shot that each keystroke starts over, so it fires once the user has paused for
    // kDelayMs.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDelayMs);
    connect(&m_debounce, &QTimer::timeout, this, &GammeTypeActive::send);
    connect(m_name, &BaseInput::changed, this, &GammeTypeActive::onName);
    connect(m_comment, &InputArea::changed, this, &GammeTypeActive::onComment);
}

// Text still waiting is dropped here, not sent. An owner that wants it kept calls flush() before
// destroying the view.
GammeTypeActive::~GammeTypeActive()
{
    m_debounce.stop();
}

void GammeTypeActive::setInputs(ActiveInputs inputs, std::function<void(const Value &)> tellField,
                                std::function<bool()> validateField)
{
    // Compared before m_inputs is overwritten. Builds that bring the same two records leave
    // m_value and the texts untouched.
    const bool records = !m_hasInputs || inputs.active != m_inputs.active
            || inputs.firstActive != m_inputs.firstActive;
    m_inputs = std::move(inputs);
    m_tellField = std::move(tellField);
    m_validateField = std::move(validateField);
    m_hasInputs = true;
    // The stored name and comment show from the first build on, not only after a later write.
    if (records)
        fill();
    m_name->setReadOnly(m_inputs.readOnly);
    m_comment->setReadOnly(m_inputs.readOnly);

    // After fill(), since the list comes from the merged m_value. A missing entry reads as an
    // empty list.
    m_concern->setInputs(m_inputs.element, m_value.value("equipmentConcern").toList(),
                         m_inputs.readOnly, m_inputs.modelKey, m_inputs.columns);
    gamme::TableInputs table;
    table.columns = m_inputs.columns;
    table.modelKey = m_inputs.modelKey;
    table.element = m_inputs.element;
    table.elementValue = m_inputs.active;
    const Value rows = m_value.value("rawData");
    // The table is handed a list in each case; rows stored in another form count as none.
    table.rowSource = rows.isList() ? rows : Value(ValueList());
    table.phase = m_inputs.phase;
    table.readOnly = m_inputs.readOnly;
    table.isArticle = m_inputs.isArticle;
    table.stopPoints = m_inputs.stopPoints;
    table.activeRoutine = true;
    table.isDeconsignation = false;
    m_table->setInputs(table,
                       GammeTypeTable::Context{m_inputs.processId, m_inputs.previousStepsValid,
                                               m_inputs.firstControlId, m_tellField});
    // The message depends on the engine's rows, not on the inputs, so it is worked out at the end
    // of each build.
    m_rowsRequired->setVisible(!rowsValid());
}

bool GammeTypeActive::rowsValid() const
{
    // Reads the engine's current data for this element and model key. One entry under "manoeuvres"
    // is enough, and a missing record gives an empty list and so false.
    const ValueList rows = gamme::routineEntry(m_services->engine.state().rawData,
                                               m_inputs.element.id, m_inputs.modelKey)
                                   .value("manoeuvres")
                                   .toList();
    return !rows.isEmpty();
}

void GammeTypeActive::fill()
{
    // Without an active record nothing is merged: the values and texts from before stay as they
    // are.
    if (m_inputs.active.isEmpty())
        return;
    // A key that the record lacks leaves the earlier value in place. It is not cleared.
    for (const char *k : {"libelle", "equipmentConcern", "rawData", "id"}) {
        if (m_inputs.active.contains(k))
            m_value.insert(k, m_inputs.active.value(k));
    }
    // The comment and the files belong to the first control's record, not to this element's.
    // send() follows the same split when it writes a comment back.
    for (const char *k : {"comment", "fichier", "fichierId", "image", "imageId"}) {
        if (m_inputs.firstActive.contains(k))
            m_value.insert(k, m_inputs.firstActive.value(k));
    }
    if (!m_value.contains("libelle"))
        m_value.insert("libelle", QString());
    // What the user is typing stays until the engine has it.
    if (!m_pending.contains(QStringLiteral("libelle")))
        m_nameText->setText(m_value.value("libelle").toText());
    if (!m_pending.contains(QStringLiteral("comment")))
        m_commentText->setText(m_value.value("comment").toText());
}

void GammeTypeActive::onName(const QString &text)
{
    if (m_inputs.readOnly)
        return;
    // The field is told at once, ahead of the delayed event, so that the check below judges the
    // new text and not the one before.
    if (m_tellField)
        m_tellField(Value(text));
    const bool valid = m_validateField ? m_validateField() : true;
    // The label keeps its normal colour only if the whole field is valid and the name is more than
    // spaces.
    m_name->setLabelColor(valid && !text.trimmed().isEmpty() ? gammeFormLook().heading
                                                             : gammeFormLook().titleInvalid);
    m_name->validate();
    // One entry per field, so later text replaces earlier. Typing "a", "ab" and "abc" without a
    // pause sends a single event with "abc".
    m_pending.insert(QStringLiteral("libelle"), text);
    m_debounce.start();
}

void GammeTypeActive::onComment(const QString &text)
{
    if (m_inputs.readOnly)
        return;
    m_pending.insert(QStringLiteral("comment"), text);
    m_debounce.start();
}

void GammeTypeActive::flush()
{
    // A running timer means that text is waiting. It is stopped first, so the same text is not
    // followed by a second, empty round. With no timer running there is nothing to send.
    if (m_debounce.isActive()) {
        m_debounce.stop();
        send();
    }
}

void GammeTypeActive::send()
{
    // Emptied before the first event goes out. Text typed while events are handled goes into the
    // fresh map and waits for its own round, and fill() may again show what is stored.
    const QMap<QString, QString> pending = std::exchange(m_pending, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        // A comment is written to the first control under "phase_1", the name to this element
        // under "phase_4". When both wait, the comment goes first, since the map is ordered by
        // key.
        const bool comment = it.key() == u"comment";
        m_services->engine.add(ProcessChangeGammeActiveEvent{
                QString::number(comment ? m_inputs.firstControlId : m_inputs.element.id),
                m_inputs.modelKey, it.value(), it.key(), m_inputs.columns,
                comment ? QStringLiteral("phase_1") : QStringLiteral("phase_4")});
    }
}

} // namespace tarvik
