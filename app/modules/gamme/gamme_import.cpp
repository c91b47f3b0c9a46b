/*
 * Empties a routine or fills it from a chosen routine type or completed routine. The menu button
 * opens a sheet whose tabs list the candidates; a tap only records the choice in the routine
 * holder's state and closes the sheet. The closing then makes the button read that choice, resolve
 * it to rows, hand them to the form field and the engine, and clear it. The two widgets share no
 * data directly: the choice travels through the holder's state, so it has to be recorded before
 * the sheet closes.
 */
#include "modules/gamme/gamme_import.h"

#include "blocs/gamme/gamme_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "components/shared/toolbar.h"
#include "components/sheets/bottom_sheet.h"
#include "core/log.h"
#include "core/translation_service.h"
#include "core/utils/utilities.h"
#include "core/watch.h"
#include "models/routine/gamme_value.h"
#include "modules/gamme/gamme_element_rules.h"
#include "modules/gamme/gamme_form_look.h"
#include "modules/gamme/gamme_form_services.h"
#include "modules/gamme/gamme_glyphs.h"

#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The holder's lists are keyed by the model id as text; an element without a configuration or
// model gives "0".
QString modelKeyOf(const Metric &element)
{
    return QString::number(element.config ? element.config->gammeModeleId.value_or(0) : 0);
}

// Only a boolean true turns a tab on: null, a number or a text counts as off.
bool flagOn(const Value &v)
{
    return v.isBool() && v.toBool();
}

} // namespace

QString enumGammeActionText(EnumGammeAction action)
{
    return action == EnumGammeAction::import ? QStringLiteral("EnumGammeAction.import")
                                             : QStringLiteral("EnumGammeAction.delete");
}

// ---- GammeAction

GammeAction::GammeAction(std::shared_ptr<GammeFormServices> services, QWidget *parent)
    : QToolButton(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("gammeAction"));
    setProperty("kind", QStringLiteral("gammeMenu"));
    gamme::setGlyph(this, QStringLiteral("icon-options"));
    setAccessibleName(uiText(u"Actions de la gamme"));
    setToolTip(accessibleName());
    setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(this);
    menu->addAction(uiText(u"Importer"), this, [this] { choose(EnumGammeAction::import); });
    menu->addAction(uiText(u"Supprimer"), this, [this] { choose(EnumGammeAction::delete_); });
    setMenu(menu);
}

// Keeps copies for a later menu choice, so this has to be called again whenever the element, its
// columns or the process change. Read-only disables the whole button, which choose() also checks.
void GammeAction::setInputs(const Metric &element, QList<GammeModeleMetrique> columns,
                            qint64 processId, std::function<void(const Value &)> tellField,
                            bool readOnly)
{
    m_element = element;
    m_columns = std::move(columns);
    m_processId = processId;
    m_tellField = std::move(tellField);
    setEnabled(!readOnly);
}

void GammeAction::choose(EnumGammeAction action)
{
    // choose() can be called without the menu, so the disabled state is tested here too.
    if (!isEnabled())
        return;
    const qint64 modelId = m_element.config ? m_element.config->gammeModeleId.value_or(0) : 0;
    if (action == EnumGammeAction::delete_) {
        // A null value empties the form field before the engine is asked to clear the routine.
        if (m_tellField)
            m_tellField(Value());
        m_services->engine.add(ProcessClearGammeEvent{this, m_element.id, modelId, m_columns});
        return;
    }
    auto *content = new GammeTabBar(m_services, m_processId, m_element);
    m_sheet = content;
    BottomSheet *sheet = BottomSheet::open(this, content);
    QPointer<GammeAction> self(this);
    // Runs however the sheet was closed, with or without a tap; importChosen() finds out from the
    // state whether there is a choice to import.
    connect(sheet, &BottomSheet::closed, this, [self] {
        if (self)
            self->importChosen();
    });
}

// Looks the recorded choice up again in the current lists, so the rows imported are those held at
// closing time and not those shown when the sheet was opened.
void GammeAction::importChosen()
{
    const GammeState &state = m_services->gammes.state();
    const QString modelKey = modelKeyOf(m_element);
    const qint64 modelId = modelKey.toLongLong();
    // A model key without an entry gives an empty list, as does a state whose lists are not there
    // yet.
    const QList<GammeType> types
            = state.gammeTypes ? state.gammeTypes->value(modelKey) : QList<GammeType>();
    const QList<GammeRelease> releases
            = state.gammeReleases ? state.gammeReleases->value(modelKey) : QList<GammeRelease>();
    const ValueMap choice = state.gammeImport;
    if (choice.isEmpty())
        return;
    const std::optional<gamme::ImportSource> source = gamme::resolveImport(types, releases, choice);
    // An item gone from the lists meanwhile: the choice stays for another try.
    if (!source)
        return;
    // A source without rows sends nothing to the field or the engine, so the routine stays as it
    // is, but the choice is still cleared below.
    if (!source->rows.isEmpty()) {
        if (m_tellField)
            m_tellField(Value(source->rows));
        ProcessImportGammeEvent event;
        event.context = this;
        event.metricId = m_element.id;
        event.gammeModeleId = modelId;
        event.rows = source->rows;
        // The id of the order column goes along with the rows, next to the element's columns and
        // the model's own columns.
        event.numberColumnId = gamme::orderColumnId(m_columns);
        event.columns = m_columns;
        event.modelColumns = getGammeModeleByMetric(state, m_element.id);
        event.sourceId = source->id;
        event.label = source->label;
        event.isGammeType = source->isGammeType;
        event.sourceType = source->type;
        event.sourceRelease = source->release;
        m_services->engine.add(event);
    }
    // Without this, the next closing of the sheet would import the same routine again, even with
    // no tap.
    m_services->gammes.add(GammeImportClearEvent{});
}

// ---- GammeTabBar

GammeTabBar::GammeTabBar(std::shared_ptr<GammeFormServices> services, qint64 processId,
                         const Metric &element, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_processId(processId), m_element(element),
      m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("gammeTabBar"));
    setLookStyle(*this, &gammeFormStyle);
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_tabs);
    if (const QWidget *w = parent ? parent->window() : nullptr)
        setMinimumHeight(int(w->height() * 0.7));

    const MetricConfig config = element.config.value_or(MetricConfig());
    struct Tab
    {
        Page::Kind kind;
        bool on;
        QString title;
    };
    // The order here is the order of the tabs. A source that is off leaves no gap: with only the
    // completed routines and the library on, they are tabs 0 and 1.
    const QList<Tab> tabs{
            {Page::associated, flagOn(config.gammeAssociee), uiText(u"Gamme associée")},
            {Page::released, config.gammeRealise, uiText(u"Gamme réalisée")},
            {Page::library, flagOn(config.gammeLibrary), uiText(u"Bibliothèque")}};
    for (const Tab &t : tabs) {
        if (!t.on)
            continue;
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        // Taken before the page is appended, so it equals the index of both the page and its tab,
        // which grow together. The handlers keep this index and not a reference to the page, which
        // a later append could move.
        const int index = int(m_pages.size());
        layout->addWidget(
                new SearchInput(uiText(u"Rechercher"), nullptr, nullptr,
                                [this, index](const QString &text) { search(index, text); }));
        auto *list = new QListWidget;
        list->setObjectName(QStringLiteral("gammeImportList"));
        layout->addWidget(list);
        connect(list, &QListWidget::itemClicked, this,
                [this, index, list](QListWidgetItem *item) { tap(index, list->row(item)); });
        m_pages.append(Page{t.kind, list, {}, {}});
        m_tabs->addTab(page, t.title.toUpper());
    }
    // The choice is watched along with the two lists, so the tick in the lists follows it.
    watch(
            m_services->gammes, this,
            [](const GammeState &s) {
                return std::tuple(s.gammeTypes, s.gammeReleases, s.gammeImport);
            },
            [this](const auto &, const auto &) { rebuild(); });
    rebuild();
}

QListWidget *GammeTabBar::list(int tab) const
{
    return tab >= 0 && tab < m_pages.size() ? m_pages.at(tab).list : nullptr;
}

// The text is kept in the page, so a later rebuild applies the same search again. An unknown tab
// is ignored.
void GammeTabBar::search(int tab, const QString &text)
{
    if (tab < 0 || tab >= m_pages.size())
        return;
    m_pages[tab].search = text;
    fill(m_pages[tab]);
}

void GammeTabBar::tap(int tab, int row)
{
    // The row counts the lines shown after the search, which is also how choices is indexed.
    if (tab < 0 || tab >= m_pages.size() || row < 0 || row >= m_pages.at(tab).choices.size())
        return;
    // The choice goes in before the sheet is closed, as the closing is what sets off the import.
    m_services->gammes.add(GammeImportAddEvent{m_pages.at(tab).choices.at(row)});
    cancelActionSheet(this);
}

void GammeTabBar::rebuild()
{
    for (Page &page : m_pages)
        fill(page);
}

// Fills the list and choices of one page afresh from the current state, keeping its search text.
void GammeTabBar::fill(Page &page)
{
    const GammeState &state = m_services->gammes.state();
    const qint64 modelId = m_element.config ? m_element.config->gammeModeleId.value_or(0) : 0;
    struct Item
    {
        QString name;
        ValueMap choice;
    };
    QList<Item> items;
    if (page.kind == Page::released) {
        for (const GammeRelease &r : getListRelease(state, modelId, m_processId))
            items.append({r.libelle, gamme::importChoice(r)});
    } else {
        QList<GammeType> types = getListGammeType(state, modelId);
        if (page.kind == Page::associated) {
            const std::optional<Process> &process = m_services->engine.state().process;
            const bool article
                    = gamme::isArticleRoutine(getGammeModeleByMetric(state, m_element.id));
            // The associated types depend on the process's own data, so the list stays empty while
            // the engine holds no process or another one than this sheet was opened for.
            types = process && process->id == m_processId
                    ? gamme::associatedTypes(types, *process, article)
                    : QList<GammeType>();
        }
        for (const GammeType &t : types)
            items.append({t.libelle, gamme::importChoice(t)});
    }
    page.list->clear();
    page.choices.clear();
    for (const Item &item : items) {
        // Lines left out by the search get no entry in choices either. With items A, B and C and a
        // search that keeps only C, row 0 is C in both lists.
        if (!page.search.isEmpty() && !searchWithoutAccents(item.name, page.search))
            continue;
        const bool chosen = gamme::isChosen(state.gammeImport, item.choice);
        auto *entry = new QListWidgetItem(chosen ? item.name + QStringLiteral("  ✓") : item.name);
        // The hint is there for the height, so that a line is tall enough to tap; it asks for no
        // width.
        entry->setSizeHint(QSize(0, gammeFormLook().touchTarget));
        page.list->addItem(entry);
        page.choices.append(item.choice);
    }
}

} // namespace tarvik
