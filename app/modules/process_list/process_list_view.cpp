/*
 * Shows a board's processes as cards when the view is at least as high as wide, as a table
 * otherwise, both over one model. The search text, filter, language and scrolling go to the pager;
 * its changes and those of the watched blocs queue a rebuild, which copies the pager's rows into
 * the model and picks the page of the stack. A tap opens a PDF or the process screen, and the ids
 * that screen hands back are read from the store and put into the list. Creations and duplications
 * are sent to the process bloc as events. The constructor sets the pager's language, preset filter
 * and phone mode before it starts it, so the first load already has them.
 */
#include "modules/process_list/process_list_view.h"

#include "blocs/page/page_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_filter/filter_bloc.h"
#include "blocs/process_filter/filter_query.h"
#include "blocs/process_form/process_screen_result.h"
#include "blocs/process_list/process_bloc.h"
#include "blocs/process_list/process_display.h"
#include "blocs/setting/setting_bloc.h"
#include "blocs/shell/feature_calls.h"
#include "components/core/tarvik_icons.h"
#include "components/layout/responsive.h"
#include "components/routes/screen_routes.h"
#include "components/shared/buttons.h"
#include "components/shared/placeholders.h"
#include "components/shared/progress.h"
#include "components/shared/pull_refresh.h"
#include "components/shared/tiles.h"
#include "components/shared/toolbar.h"
#include "components/sheets/bottom_sheet.h"
#include "config/api_client.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "core/utils/translation_utils.h"
#include "core/watch.h"
#include "models/access/permission_rules.h"
#include "modules/process_list/process_columns.h"
#include "modules/process_list/process_list_delegates.h"
#include "modules/process_list/process_list_look.h"
#include "modules/process_list/process_list_model.h"
#include "modules/process_list/process_list_names.h"
#include "repositories/authentication_repository.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace tarvik {

namespace {

// Asked by creationChoice once it has found no workflow: the answer parts a creation without a
// workflow from a refusal.
bool holdsEveryRight(const PermissionMap &permissions)
{
    return checkSupperPermission(permissions, Right::canCreate);
}

// The stored copies of the processes a closed process screen names go into the lists. False when
// the result could not be read whole, so that the list loads again instead.
bool putHandedBack(ProcessBloc &processes, const Value &result)
{
    const std::optional<QList<qint64>> ids = processScreenResultIds(result);
    // No list at all differs from an empty one: an empty list skips the loop, puts nothing and
    // returns true, so nothing is loaded again.
    if (!ids) {
        qCWarning(lcUi) << "The process screen handed back no list of process ids; the list"
                        << "loads again";
        return false;
    }
    bool whole = true;
    QList<Process> stored;
    // Each id is read on its own, exceptions included, so one bad id does not lose the others.
    // With ids 4, 5 and 6 where 5 is not stored, 4 and 6 still go into the list and the result is
    // false.
    for (const qint64 id : *ids) {
        try {
            if (std::optional<Process> process = selectStoredProcess(processes, id)) {
                stored.append(std::move(*process));
                continue;
            }
            qCWarning(lcUi) << "Process" << id << "handed back by the process screen is not"
                            << "on the device; the list loads again";
        } catch (const std::exception &e) {
            qCWarning(lcUi) << "Process" << id << "handed back by the process screen cannot be"
                            << "read on the device; the list loads again:" << e.what();
        }
        whole = false;
    }
    if (!stored.isEmpty())
        processes.add(ProcessPutEvent{std::move(stored)});
    return whole;
}

} // namespace

ProcessViewServices ProcessViewServices::from(Registry &registry, Navigator &navigator,
                                              Notify &notify,
                                              const TranslationService *translations)
{
    // The values are passed by position and must keep this order. Those read with peek may be
    // null, and the view tests the hub, the authentication and the settings before use. The PDF
    // opener is not given here: the route sets it on the result.
    return ProcessViewServices{registry.get<ProcessBloc>(),
                               registry.get<PageBloc>(),
                               registry.get<PermissionBloc>(),
                               navigator,
                               notify,
                               registry.get<ApiClient>(),
                               registry.peek<HubSubscriber>(),
                               registry.peek<AuthenticationRepository>(),
                               translations,
                               1000,
                               ProcessFilterServices::from(registry),
                               registry.peek<SettingBloc>()};
}

ValueMap duplicationRequest(const Process &process, const std::optional<Tableau> &board,
                            bool withChildren, const QString &language)
{
    // Every key is present in each request: without a board its id and name are sent as empty
    // values rather than left out, and a process without a name sends an empty text.
    ValueMap body;
    body.insert("id", process.id);
    body.insert("tableauId", board ? Value(board->id) : Value());
    body.insert("name", process.name.value_or(QString()));
    const Value boardNames = board && board->config ? Value(board->config->language) : Value();
    body.insert("boardName", board ? Value(getName(board->nom, boardNames, language)) : Value());
    const Value workflowNames
            = process.workflow.config ? (*process.workflow.config)["language"] : Value();
    body.insert("workflowName", getName(process.workflow.libelle, workflowNames, language));
    body.insert("isRecursive", withChildren);
    body.insert("package", Value());
    return body;
}

// Decides what the create button does, from the widest check to the narrowest: the right on the
// page, then the workflows allowed on it, then the one workflow left. refreshCreate reads the
// answer to show the button and pressCreate to act, so both follow the same rules.
CreationChoice creationChoice(const PermissionBloc &permissions, const PageBloc &pages,
                              std::optional<qint64> pageId, std::optional<qint64> workflowId)
{
    const PermissionMap &map = getPermission(permissions);
    const QString pageKey = encodePermissionKey(pageId, QStringLiteral("page-"));
    if (!checkPermission(map, pageKey, Right::canCreate))
        return {CreationChoice::hidden, {}};
    // A workflow's right is looked up under the page's key, a dash and the workflow's id: with a
    // page key K, workflow 7 is checked as K-7. Without a page key or an id the key is empty.
    const auto workflowKey = [&](std::optional<qint64> id) {
        return pageKey.isEmpty() || !id ? QString()
                                        : pageKey + QLatin1Char('-') + QString::number(*id);
    };
    QList<Workflow> allowed;
    const std::optional<Page> page = pageId ? readPage(pages, *pageId) : std::nullopt;
    if (page)
        for (const Workflow &w : page->workflows)
            if (checkPermission(map, workflowKey(w.id), Right::canCreate))
                allowed.append(w);
    // The user is asked only when the list names no workflow and at least two are allowed. With a
    // single one there is nothing to choose, and it is taken below.
    if (!workflowId && allowed.size() > 1)
        return {CreationChoice::choose, allowed};
    std::optional<Workflow> chosen;
    // A list bound to a workflow creates that one. It starts with its id alone, because the page
    // may not be loaded or may not list it; when the page does, the full entry replaces it.
    if (workflowId) {
        Workflow w;
        w.id = *workflowId;
        if (page)
            for (const Workflow &listed : page->workflows)
                if (listed.id == *workflowId)
                    w = listed;
        chosen = w;
    } else if (!allowed.isEmpty()) {
        chosen = allowed.first();
    }
    // For a workflow named by the list this is the first check of its right, as the list of
    // allowed ones was not consulted. One taken from that list passes again, and with none chosen
    // the key is empty.
    if (!checkPermission(map, workflowKey(chosen ? std::optional(chosen->id) : std::nullopt),
                         Right::canCreate))
        return {CreationChoice::refused, {}};
    // Reached without a workflow only if the check above accepted the empty key. The other results
    // carry their workflows with them, so a create result always holds exactly one.
    if (!chosen)
        return {holdsEveryRight(map) ? CreationChoice::nothing : CreationChoice::refused, {}};
    return {CreationChoice::create, {*chosen}};
}

// Builds the widgets first, then connects the watches, and starts the pager last, so that what the
// start sets off finds the model, the views and the handlers in place.
ProcessView::ProcessView(ProcessViewServices services, const ProcessListArguments &arguments,
                         QWidget *parent)
    : QWidget(parent), m_services(services),
      m_pager(services.processes, services.pages, services.permissions, services.client,
              services.debounceMs),
      m_model(new ProcessListModel(this))
{
    setObjectName(QStringLiteral("page"));
    setLookStyle(*this, &processListStyle);
    const ProcessListLook &look = processListLook();
    m_language = m_services.translations ? getLocale(*m_services.translations) : QString();
    // Without a translation service, or with one that gives no locale, the list is shown in
    // French; the language handler below falls back the same way.
    if (m_language.isEmpty())
        m_language = QStringLiteral("fr");
    m_pager.setLanguage(m_language);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(look.headerGap, look.headerGap, look.headerGap, look.headerGap);
    m_search = new SearchInput(uiText(u"Rechercher"), nullptr, nullptr,
                               [this](const QString &text) { m_pager.setSearch(text); });
    header->addWidget(m_search, 1);
    // The board's saved filter: the list starts with it, and the button changes it.
    if (m_services.filter && arguments.pageId) {
        const qint64 board = *arguments.pageId;
        // A preset rather than a filter change: the pager has not started yet, and its start
        // further down makes the first request. A board without a saved filter starts with an
        // empty list of queries.
        m_pager.presetFilterQueries(
                selectDefaultFilterQuery(m_services.filter->settings, board).value_or(ValueList{}));
        // The board is asked of the pager when the action needs it, not captured now: before the
        // pager starts it may not be known yet.
        m_filter = new ProcessFilterAction(
                *m_services.filter, board, [this] { return m_pager.board(); },
                [this](const ValueList &queries) {
                    // The pager puts the board's sort order in front itself.
                    m_pager.setFilterQueries(withoutSortEntry(queries));
                });
        header->addWidget(m_filter);
        m_filterName = new QToolButton;
        m_filterName->setObjectName(QString::fromLatin1(kProcessFilterNameName));
        m_filterName->setCursor(Qt::PointingHandCursor);
        connect(m_filterName, &QToolButton::clicked, m_filter,
                &ProcessFilterAction::openBottomSheet);
        header->addWidget(m_filterName);
        // The selected id alone is watched, so other changes of the settings leave the button as
        // it is. The call after the watch shows the name the settings already hold.
        m_watches.watch(
                m_services.filter->settings,
                [board](const UserSettingBloc &b) { return selectSavedFilterId(b, board); },
                [this, board](const Value &, const Value &) { showFilterName(board); });
        showFilterName(board);
        // The settings may arrive after the list opened, and a refused choice goes back to the
        // saved one: the list follows the board's saved filter.
        m_watches.watch(
                m_services.filter->settings,
                [board](const UserSettingBloc &b) { return selectDefaultFilterQuery(b, board); },
                [this](const std::optional<ValueList> &, const std::optional<ValueList> &now) {
                    m_pager.setFilterQueries(withoutSortEntry(now.value_or(ValueList{})));
                });
        // The watched value is a number, so a refusal that changes it is reported even when the
        // saved filter, watched above, stays the same.
        m_watches.watch(
                m_services.filter->settings,
                [](const UserSettingState &s) { return s.refusedFilterChoices; },
                [this, board](int, int) {
                    // A first choice refused changes no saved one: the list goes back by hand.
                    m_pager.setFilterQueries(withoutSortEntry(
                            selectDefaultFilterQuery(m_services.filter->settings, board)
                                    .value_or(ValueList{})));
                    m_services.notify.showSnackBar(
                            uiText(u"Le filtre choisi n'a pas été enregistré : le filtre "
                                   u"précédent reste appliqué."),
                            NoticeKind::Error);
                });
    }
    m_create = new QToolButton;
    m_create->setObjectName(QString::fromLatin1(kProcessCreateName));
    m_create->setText(QStringLiteral("+"));
    m_create->setAccessibleName(uiText(u"Nouveau workflow"));
    connect(m_create, &QToolButton::clicked, this, &ProcessView::pressCreate);
    header->addWidget(m_create);
    column->addLayout(header);

    m_stack = new QStackedWidget;
    m_progress = new Progress(nullptr);
    m_stack->addWidget(m_progress);
    // The model replaces its rows on another list, language or column set; a further page only
    // adds rows, and only those are measured. A row changed in place may have been the widest.
    const auto forgetWidths = [this] {
        m_cardWidest.forget();
        m_tableWidest.forget();
    };
    connect(m_model, &QAbstractItemModel::modelReset, this, forgetWidths);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, forgetWidths);
    connect(m_model, &QAbstractItemModel::dataChanged, this, forgetWidths);
    m_cards = new QListView;
    m_cards->setObjectName(QString::fromLatin1(kProcessCardsName));
    m_cards->setProperty("kind", kProcessCardsName);
    m_cards->setModel(m_model);
    m_cards->setItemDelegate(new ProcessCardDelegate(m_cards));
    // The view takes the size of one card for all of them and need not measure each row, so the
    // delegate must give every card the same height.
    m_cards->setUniformItemSizes(true);
    m_cards->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_cards->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stack->addWidget(m_cards);
    m_table = new QTableView;
    m_table->setObjectName(QString::fromLatin1(kProcessTableName));
    m_table->setProperty("kind", kProcessTableName);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new ProcessCellDelegate(m_table));
    m_table->verticalHeader()->hide();
    // The row height comes from the look and not from the contents, so the table does not have to
    // measure the texts of rows it does not show.
    m_table->verticalHeader()->setDefaultSectionSize(look.tableRowHeight);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_stack->addWidget(m_table);
    m_empty = new QWidget;
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch();
    m_nothing = new NoneItem;
    emptyColumn->addWidget(m_nothing, 0, Qt::AlignHCenter);
    m_emptyText = new QLabel;
    m_emptyText->setObjectName(QStringLiteral("processListError"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    emptyColumn->addWidget(m_emptyText);
    m_retry = makeRetryButton();
    emptyColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    emptyColumn->addStretch();
    m_stack->addWidget(m_empty);
    column->addWidget(m_stack, 1);

    for (QAbstractItemView *view :
         {static_cast<QAbstractItemView *>(m_cards), static_cast<QAbstractItemView *>(m_table)}) {
        QScrollBar *bar = view->verticalScrollBar();
        // The same handlers serve both views, since either can be the current one after a resize.
        // Coming to the end of the bar asks for the next page.
        connect(bar, &QScrollBar::valueChanged, this,
                [this, bar](int value) { scrolled(value, bar->maximum()); });
        // The end can also be reached without scrolling: a bar at 400 of 900 whose maximum shrinks
        // to 400 sends no valueChanged, only rangeChanged.
        connect(bar, &QScrollBar::rangeChanged, this,
                [this, bar](int, int maximum) { scrolled(bar->value(), maximum); });
        // The press's point tells a PDF cell from the rest of the row.
        view->viewport()->installEventFilter(this);
        // The click arrives after the press that eventFilter recorded, so tapAt can rely on
        // m_pressAt. The signal itself gives the index and not the point.
        connect(view, &QAbstractItemView::clicked, this,
                [this, view](const QModelIndex &index) { tapAt(*view, index); });
        new PullToRefresh(*view, [this] { m_pager.refresh(); });
    }
    // A long press on a card (a context menu request) offers to duplicate its process.
    m_cards->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_cards, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // For a scroll area the signal's position is in viewport coordinates, which is what
        // indexAt takes. A press below the last card gives an invalid index and is ignored.
        const QModelIndex index = m_cards->indexAt(at);
        if (index.isValid())
            duplicateRow(index.row());
    });

    // Shared by the signals and watches below, so several changes that come together can end in
    // one rebuild instead of one each.
    const std::function<void()> queue = oncePerTurn(this, [this] { rebuild(); });
    m_watches.connect(&m_pager, &ProcessListPager::itemsChanged, queue);
    // A process just created is opened at once, through the same path as a tapped one, so its
    // changes come back into the list when its screen closes.
    m_watches.connect(&m_pager, &ProcessListPager::created, [this](const Process &p) { open(p); });
    // The status is watched beside the pager's items because rebuild picks the progress or the
    // failure page from it, and it can change while the list stays empty.
    m_watches.watch(
            m_services.processes, [](const ProcessState &s) { return s.status; },
            [queue](StatusEnum, StatusEnum) { queue(); });
    // The page holds both what the columns are made from and the workflows creationChoice reads,
    // so a change of it touches the button and the rows.
    m_watches.watch(
            m_services.pages, [](const PageState &s) { return s.data; },
            [this, queue](const QList<Page> &, const QList<Page> &) {
                refreshCreate();
                queue();
            });
    // Rights decide the create button and no part of the rows, so no rebuild is queued.
    m_watches.watch(m_services.permissions, &getPermission,
                    [this](const PermissionMap &, const PermissionMap &) { refreshCreate(); });
    // The settings are optional; without them rebuild passes the default cut of the equipment
    // paths. Both values are compared together, so a change of either one rebuilds.
    if (m_services.settings)
        m_watches.watch(
                *m_services.settings,
                [](const SettingBloc &b) {
                    return QList<Value>{selectValueHidden(b), selectValueDisplay(b)};
                },
                [queue](const QList<Value> &, const QList<Value> &) { queue(); });

    // A language chosen in the drawer reaches the board already on screen.
    if (m_services.translations)
        m_watches.connect(m_services.translations, &TranslationService::languageChanged,
                          [this, queue] {
                              // The new language must be stored before the rebuild is queued, as
                              // rebuild hands m_language to the model, which then makes its texts
                              // again.
                              m_language = getLocale(*m_services.translations);
                              if (m_language.isEmpty())
                                  m_language = QStringLiteral("fr");
                              m_pager.setLanguage(m_language);
                              m_search->field()->setPlaceholderText(uiText(u"Rechercher"));
                              m_create->setAccessibleName(uiText(u"Nouveau workflow"));
                              if (m_filter)
                                  m_filter->setAccessibleName(uiText(u"Filtres"));
                              // Into the layout first: a button shown without a parent
                              // would open a window of its own.
                              QWidget *retry = makeRetryButton();
                              // Asks whether the button would show if its page did. A plain
                              // isVisible is false whenever another page of the stack is current,
                              // and the new button would then stay hidden on the next failure.
                              const bool shown = m_retry->isVisibleTo(m_empty);
                              // replaceWidget hands back the layout item of the old button, which
                              // the caller then owns, hence the delete. The old button itself is
                              // not destroyed by it and is deleted separately below.
                              delete m_empty->layout()->replaceWidget(m_retry, retry);
                              retry->setVisible(shown);
                              delete m_retry;
                              m_retry = retry;
                              if (m_pager.arguments().pageId)
                                  showFilterName(*m_pager.arguments().pageId);
                              queue();
                          });
    // Following the hub needs both services; with one of them absent the list still works, by its
    // own loads and refreshes.
    if (m_services.hub && m_services.authentication)
        m_pager.followHub(*m_services.hub, *m_services.authentication);
    // The phone mode has to be known before the start, which makes the first request.
    m_pager.setPhone(Responsive::isMobile(Responsive::metricsOf(*this)));
    m_pager.start(arguments);
    // Both are called directly, without waiting for a change, so the view has its button and a
    // page of the stack as soon as it is built.
    refreshCreate();
    rebuild();
}

ProcessView::~ProcessView() = default;

int ProcessView::shownPage() const
{
    // The index follows the order in which the constructor adds the pages: 0 for the progress, 1
    // for the cards, 2 for the table and 3 for the empty page. Another order there changes the
    // meaning of this number.
    return m_stack->currentIndex();
}

// Brings the screen in line with the current state, whatever changed, and can be called at any
// time. The model is fed before the page is picked, so it also empties when the progress or the
// empty page is shown.
void ProcessView::rebuild()
{
    const ProcessState &s = m_services.processes.state();
    const std::optional<qint64> pageId = m_pager.arguments().pageId;
    const std::optional<Page> page = pageId ? readPage(m_services.pages, *pageId) : std::nullopt;
    const bool phone = Responsive::isMobile(Responsive::metricsOf(*this));
    // A square view counts as portrait and shows the cards.
    const bool portrait = height() >= width();
    const ProcessRows items = m_pager.items();
    m_model->setColumns(boardColumns(page, phone));
    EquipmentPathCut cut;
    if (m_services.settings) {
        cut.valueHidden = selectValueHidden(*m_services.settings);
        cut.valueDisplay = selectValueDisplay(*m_services.settings);
    }
    m_model->setPresentation(!portrait, cut);
    // The columns and the presentation come first, so the rows are set against the ones they will
    // be shown with.
    m_model->setProcesses(items, m_language);
    // The holder may still hold another board's load: its status is not this list's.
    const bool ours = !s.pageId || !pageId || *s.pageId == *pageId;
    // Progress takes the whole page only while there are no rows; during a refresh or a further
    // page the shown rows stay. The status counts if the holder's board is this one or either id
    // is unknown: with this list on page 5 and the holder on 8, only the pager's own loading
    // counts.
    if ((m_pager.isLoadingPage() || (ours && s.status == StatusEnum::loading)) && items.isEmpty()) {
        m_stack->setCurrentWidget(m_progress);
        return;
    }
    if (items.isEmpty()) {
        const bool failed = ours && s.status == StatusEnum::error;
        m_emptyText->setProperty("failed", failed);
        // A style does not look again at a changed property by itself. Without these two calls the
        // label would keep the look of its former state, a failure's on an empty result or the
        // reverse.
        m_emptyText->style()->unpolish(m_emptyText);
        m_emptyText->style()->polish(m_emptyText);
        m_emptyText->setText(failed ? uiText(u"La liste n'a pas pu être chargée. Vérifiez la "
                                             u"connexion puis réessayez.")
                                    : uiText(u"Aucun résultat"));
        m_retry->setVisible(failed);
        // The magnifier stands for an empty result, not for a failure.
        m_nothing->setVisible(!failed);
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    // The cards' last cell is as wide as its widest text; the table measures its own when shown.
    auto *cards = portrait ? dynamic_cast<ProcessCardDelegate *>(m_cards->itemDelegate()) : nullptr;
    // Null in landscape, so the cards are not measured while they are hidden; turning the view
    // resizes it, which rebuilds and measures them then.
    if (cards) {
        const qreal widest = widestLastText(m_cardWidest,
                                            cellFont(font(), processListLook().cardFontSize, true),
                                            cardLastTextBound(m_model->columns()));
        cards->setLastWidth(cardLastColumnWidth(m_model->columns(), m_model->rowCount(), widest));
    }
    m_stack->setCurrentWidget(portrait ? static_cast<QWidget *>(m_cards) : m_table);
    if (!portrait)
        applyWidths();
}

// The label is fixed when the button is built, which is why a change of language builds another
// instead of renaming it. The button has no parent yet: the caller puts it into the layout, which
// gives it one.
QWidget *ProcessView::makeRetryButton()
{
    BaseButton::Params retry;
    retry.label = uiText(u"Réessayer");
    retry.width = processListLook().retryWidth;
    retry.onPressed = [this] {
        m_pager.refresh();
    };
    auto *button = new BaseButton(retry);
    button->setObjectName(QString::fromLatin1(kProcessRetryName));
    return button;
}

void ProcessView::showFilterName(qint64 board)
{
    // Without filter services neither button was created, and the language handler calls this for
    // any list with a page.
    if (!m_filterName || !m_services.filter)
        return;
    const UserSettingBloc &settings = m_services.filter->settings;
    // The id is tested first: a board whose saved id is not an active filter gets no group, and so
    // an empty text and tooltip. That also clears the name of a filter just removed.
    const std::optional<ProcessFilterGroup> group
            = isActiveFilterId(selectSavedFilterId(settings, board))
            ? savedFilterGroup(settings.state().data, board)
            : std::nullopt;
    m_filterName->setText(group ? group->libelle : QString());
    m_filterName->setToolTip(group ? uiText(u"Filtre appliqué") + QStringLiteral(" : ")
                                             + group->libelle
                                   : QString());
    // A group without a name hides the button too, which would otherwise be an empty spot that can
    // be clicked.
    m_filterName->setVisible(group && !group->libelle.isEmpty());
}

// Shares the view's width between the table's columns. It runs from rebuild when the table is
// shown, so after each change of rows, columns or size.
void ProcessView::applyWidths()
{
    const QList<Metric> &columns = m_model->columns();
    const std::optional<qint64> pageId = m_pager.arguments().pageId;
    const std::optional<Page> page = pageId ? readPage(m_services.pages, *pageId) : std::nullopt;
    const WindowMetrics metrics = Responsive::metricsOf(*this);
    const bool phone = Responsive::isMobile(metrics);
    const qreal widest = widestLastText(m_tableWidest,
                                        cellFont(font(), processListLook().tableFontSize, false));
    // The last column's heading is as wide as its texts allow, or it is clipped: short values
    // under a longer name lost the name's first letters in Arabic.
    const qreal heading = columns.isEmpty()
            ? 0
            : qreal(m_table->horizontalHeader()->sectionSizeHint(int(columns.size()) - 1));
    // On a view 1000 wide this leaves 830 on a phone and 950 elsewhere, less the safe side on both
    // edges.
    const qreal available = width() - (phone ? 170 : 50) - 2 * Responsive::kSafeSideDefault;
    // The last column asks for the larger of its widest text plus 24 and its heading: with a text
    // of 90 and a heading of 130 it gets 130, as 114 would cut the heading.
    const QList<qreal> widths
            = tableColumnWidths(columns, available, qreal(boardScreenPercent(page, phone)),
                                std::max(widest + 24, heading));
    for (qsizetype i = 0; i < widths.size(); ++i)
        m_table->horizontalHeader()->resizeSection(int(i), int(widths[i]));
}

// The width is kept in the caller's WidestText between calls, one for the cards and one for the
// table, since their fonts differ. The constructor forgets both when rows are replaced, removed or
// changed.
qreal ProcessView::widestLastText(WidestText &widest, const QFont &font, qreal bound)
{
    const int last = int(m_model->columns().size()) - 1;
    // With no columns the last index is -1, which the model must not be asked for.
    if (last < 0)
        return 0;
    LocalTimeBatch dates;
    // Reads through shownText and not the display role, so measuring thousands of rows does not
    // make the texts of their other columns.
    return widest.widest(
            font, m_model->rowCount(),
            [this, last](int row) { return m_model->shownText(row, last); }, m_measure, bound);
}

void ProcessView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The size decides between cards and table, phone and wide columns, and the widths, so a new
    // size goes through the whole rebuild.
    rebuild();
}

void ProcessView::scrolled(int value, int maximum)
{
    // A maximum of 0 means there is nothing to scroll, so no page is asked for. With a maximum of
    // 600, a value of 600 asks for the next page and 599 does not.
    if (maximum > 0 && value >= maximum)
        m_pager.nextPage();
}

bool ProcessView::eventFilter(QObject *watched, QEvent *event)
{
    // The point is recorded and the event passed on, so the view still handles its press. The
    // viewports are the watched objects, which makes the point relative to the viewport, as
    // openPdfAt expects.
    if (event->type() == QEvent::MouseButtonPress
        && (watched == m_cards->viewport() || watched == m_table->viewport()))
        m_pressAt = static_cast<QMouseEvent *>(event)->position().toPoint();
    return QWidget::eventFilter(watched, event);
}

void ProcessView::tapAt(QAbstractItemView &view, const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The PDF is tried first, since its cell lies inside a row that opens as a whole; only a tap
    // that opens no files goes on to the process.
    if (openPdfAt(view, index, m_pressAt))
        return;
    openRow(index.row());
}

bool ProcessView::openPdfAt(const QAbstractItemView &view, const QModelIndex &index,
                            const QPoint &at)
{
    // The table's index names the tapped cell. In the cards a whole row is one item with the index
    // of its first column, so the delegate has to find the cell from the point.
    int column = index.column();
    if (&view == m_cards) {
        auto *cards = dynamic_cast<ProcessCardDelegate *>(m_cards->itemDelegate());
        if (!cards)
            return false;
        column = cards->columnAt(cardOption(index), index, at);
    }
    // A point outside the cells gives no column. The role is read from an index made with the
    // found column, because the card's own index would answer for the first one.
    if (column < 0 || !m_model->index(index.row(), column).data(ProcessListModel::PdfRole).toBool())
        return false;
    openPdfs(m_model->processAt(index.row()), view.viewport()->mapToGlobal(at));
    return true;
}

// Rebuilds the option the delegate needs to lay out a card outside of painting. The rectangle is
// in viewport coordinates, like the point of a press, so the two can be compared.
QStyleOptionViewItem ProcessView::cardOption(const QModelIndex &index) const
{
    QStyleOptionViewItem option;
    option.initFrom(m_cards);
    option.rect = m_cards->visualRect(index);
    option.font = m_cards->font();
    return option;
}

QRect ProcessView::cardCell(int row, int column) const
{
    auto *cards = dynamic_cast<ProcessCardDelegate *>(m_cards->itemDelegate());
    const QModelIndex index = m_model->index(row, 0);
    if (!cards || !index.isValid())
        return {};
    const QList<QRectF> cells = cards->layout(cardOption(index), index).cells;
    // Rounded outwards, so the whole cell is covered: one from 10.4 to 20.6 becomes 10 to 21. A
    // row or column that does not exist gives an empty rectangle.
    return column >= 0 && column < cells.size() ? cells[column].toAlignedRect() : QRect();
}

// No file does nothing, a single one opens at once, and several are offered in a menu at the
// tapped point.
void ProcessView::openPdfs(const Process &process, const QPoint &globalAt)
{
    const QList<ProcessPdf> files = processPdfs(process);
    if (files.isEmpty())
        return;
    const auto openOne = [this](const ProcessPdf &file) {
        // A file without an address opens nothing.
        if (file.path.isEmpty() || !m_services.openPdf) {
            if (!m_services.openPdf)
                qCInfo(lcUi) << "No PDF opener: the file" << file.name << "stays closed";
            return;
        }
        m_services.openPdf(file.path, file.name);
    };
    if (files.size() == 1) {
        openOne(files.first());
        return;
    }
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("processPdfMenu"));
    // popup returns at once while the menu stays open, so no code here can delete it afterwards;
    // it deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ProcessPdf &file : files) {
        QAction *item = menu->addAction(file.name);
        // The file is captured by copy, as the list it comes from is gone by the time an entry is
        // chosen.
        connect(item, &QAction::triggered, this, [openOne, file] { openOne(file); });
    }
    menu->popup(globalAt);
}

void ProcessView::openRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A copy, not a reference into the model: opening a screen may lead to a change of the rows.
    const Process process = m_model->processAt(row);
    // The table opens whatever the package; the cards only the processes of the lists.
    if (m_stack->currentWidget() == m_cards && !opensFromList(process))
        return;
    open(process);
}

void ProcessView::open(const Process &process)
{
    ValueMap arguments{{"processId", Value(process.id)}};
    if (m_pager.arguments().pageId)
        arguments.insert("pageId", Value(*m_pager.arguments().pageId));
    // The callback runs when the process screen closes, perhaps long after, so both objects are
    // held by QPointer. If the view is gone but the bloc remains, the stored processes are still
    // put into its lists.
    m_services.navigator.pushThen(QString::fromLatin1(kProcessScreenRoute),
                                  Value(std::move(arguments)),
                                  [target = QPointer<ProcessBloc>(&m_services.processes),
                                   self = QPointer<ProcessView>(this)](const Value &result) {
                                      if (!target)
                                          return;
                                      const bool whole = putHandedBack(*target, result);
                                      // The refresh goes through this view's pager, so it needs
                                      // the view; with ids that were all read the list is up to
                                      // date without it.
                                      if (!whole && self)
                                          self->m_pager.refresh();
                                  });
}

void ProcessView::duplicateRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const Process process = m_model->processAt(row);
    // The tile and the confirmation both outlive this function, so they share the answer. It
    // starts true like the tile's own value; the two must agree, because onChanged reports changes
    // and not the initial state.
    auto withChildren = std::make_shared<bool>(true);
    TitledConfirmDialog dialog;
    dialog.title = uiText(u"Dupliquer");
    dialog.confirmLabel = uiText(u"Dupliquer");
    dialog.content = [withChildren](QWidget *parent) -> QWidget * {
        return new CheckboxTile({.label = uiText(u"Avec les sous-workflows associés"),
                                 .value = true,
                                 .onChanged =
                                         [withChildren](bool on) {
                                             *withChildren = on;
                                         }},
                                parent);
    };
    // The board, arguments and language are taken now, so the confirmation duplicates for the
    // board the dialog was opened on.
    const ProcessListArguments arguments = m_pager.arguments();
    const std::optional<Tableau> board = m_pager.board();
    QPointer<ProcessBloc> target(&m_services.processes);
    const QString language = m_language;
    // The callback does not capture the view, which may close while the dialog is open; only the
    // bloc is needed, and it is tested before use.
    m_services.notify.showTitledConfirmDialog(
            std::move(dialog), [target, process, board, withChildren, arguments, language] {
                if (!target)
                    return;
                target->add(ProcessDuplicateEvent{
                        .objectId = process.id,
                        .data = duplicationRequest(process, board, *withChildren, language),
                        .number = process.number,
                        .pageId = arguments.pageId,
                        .workflowId = arguments.workflowId,
                        .softwareId = arguments.softwareId});
            });
}

void ProcessView::refreshCreate()
{
    const CreationChoice choice
            = creationChoice(m_services.permissions, m_services.pages, m_pager.arguments().pageId,
                             m_pager.arguments().workflowId);
    // A refused creation keeps the button visible: pressing it tells the user that access is
    // denied.
    m_create->setVisible(choice.kind != CreationChoice::hidden);
}

void ProcessView::pressCreate()
{
    // Worked out again at the press instead of kept from refreshCreate, so the action follows the
    // rights and the page as they are now.
    const CreationChoice choice
            = creationChoice(m_services.permissions, m_services.pages, m_pager.arguments().pageId,
                             m_pager.arguments().workflowId);
    switch (choice.kind) {
    case CreationChoice::hidden:
        return;
    case CreationChoice::refused:
        // A refusal is an error, whatever colour the notice of success has.
        m_services.notify.showSnackBar(uiText(u"Accès refusé."), NoticeKind::Error);
        return;
    case CreationChoice::nothing:
        m_services.processes.add(ProcessCreateEvent{.pageId = m_pager.arguments().pageId,
                                                    .softwareId = m_pager.arguments().softwareId});
        return;
    case CreationChoice::create:
        // first() is valid here because creationChoice returns this kind with exactly one
        // workflow.
        m_services.processes.add(ProcessCreateEvent{.description = std::nullopt,
                                                    .processModeleId = choice.workflows.first().id,
                                                    .pageId = m_pager.arguments().pageId,
                                                    .softwareId = m_pager.arguments().softwareId});
        return;
    case CreationChoice::choose:
        break;
    }
    auto *sheet = new QWidget;
    auto *sheetColumn = new QVBoxLayout(sheet);
    auto *title = new QLabel(uiText(u"Nouveau workflow"));
    title->setObjectName(QStringLiteral("processSheetTitle"));
    sheetColumn->addWidget(title);
    auto *list = new QListWidget;
    list->setObjectName(QStringLiteral("processWorkflowChoice"));
    for (const Workflow &w : choice.workflows) {
        auto *item = new QListWidgetItem(w.libelle, list);
        // The id travels with the entry and is read back at the click, so the choice depends
        // neither on the name nor on the position.
        item->setData(Qt::UserRole, w.id);
        item->setSizeHint(QSize(0, processListLook().touchTarget));
    }
    sheetColumn->addWidget(list);
    BottomSheet *opened = BottomSheet::open(this, sheet);
    connect(list, &QListWidget::itemClicked, this,
            [this, opened = QPointer<BottomSheet>(opened)](QListWidgetItem *item) {
                // The event is sent before the sheet is closed, since the entry that holds the id
                // belongs to the list inside it. The sheet is held by QPointer, as it may already
                // be gone.
                m_services.processes.add(
                        ProcessCreateEvent{.description = QString(),
                                           .processModeleId = item->data(Qt::UserRole).toLongLong(),
                                           .pageId = m_pager.arguments().pageId,
                                           .softwareId = m_pager.arguments().softwareId});
                if (opened)
                    opened->close();
            });
}

} // namespace tarvik
