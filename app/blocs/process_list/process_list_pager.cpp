/*
 * Keeps the list one board screen shows, built up page by page from a `ProcessBloc` that other
 * boards use as well. Requests go out through `fetchPage` and `requestPage`, which fetches the
 * board's sort order and then adds a `ProcessGetEvent`; answers come back only as state changes,
 * which `onState` folds into `m_shown`. `m_loadingPage` ties the two halves together: it is set
 * when a request starts and cleared when its answer is taken in. `start` must give the arguments
 * first, since nothing loads without a page id. `items` filters the list by the user's rights at
 * reading time.
 */
#include "blocs/process_list/process_list_pager.h"

#include "blocs/page/page_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_list/process_display.h"
#include "blocs/process_list/process_tree.h"
#include "blocs/shell/feature_calls.h"
#include "core/json.h"
#include "core/log.h"
#include "core/watch.h"
#include "models/access/permission_rules.h"
#include "repositories/authentication_repository.h"
#include "repositories/tableau_repository.h"
#include "services/granted_follow.h"

#include <QHash>

#include <algorithm>

namespace tarvik {

namespace {

// Accepts a number or its decimal text: 12 and "12" both give 12, while "12a" gives none.
std::optional<qint64> intArgument(const Value &arguments, const char *key)
{
    if (!arguments.isMap())
        return std::nullopt;
    const Value &v = arguments[key];
    if (v.isInt())
        return v.toInt();
    if (v.isText()) {
        bool ok = false;
        const qint64 n = v.toText().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

} // namespace

ProcessListArguments ProcessListArguments::from(const Value &arguments)
{
    return {intArgument(arguments, "softwareId"), intArgument(arguments, "pageId"),
            intArgument(arguments, "workflowId")};
}

// A workflow without a package counts as one that opens. `onState` uses the same test to keep
// other processes from being inserted singly.
bool opensFromList(const Process &process)
{
    const std::optional<QString> &package = process.workflow.package;
    return !package || *package == QLatin1String("dt3");
}

ProcessListPager::ProcessListPager(ProcessBloc &processes, const PageBloc &pages,
                                   const PermissionBloc &permissions, ApiClient &client,
                                   int debounceMs, QObject *parent)
    : QObject(parent), m_processes(processes), m_pages(pages), m_permissions(permissions),
      m_boards(client)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &ProcessListPager::applyPending);
    watch(
            processes, this, [](const ProcessState &s) { return s.status; },
            [this](StatusEnum, StatusEnum) { onState(); });
    // Resumes a request that `requestPage` gave up while the pages were loading. Any status other
    // than loading resumes it, a failure included, so the list does not wait for good.
    // `m_loadingPage` is still set at that point because no event was sent.
    watch(
            pages, this, [](const PageState &s) { return s.status; },
            [this](StatusEnum, StatusEnum now) {
                if (!m_waitingForPages || now == StatusEnum::loading)
                    return;
                m_waitingForPages = false;
                if (m_loadingPage)
                    fetchPage(m_pageKey, m_lastReset);
            });
    // Rights are applied in `items`, so a change needs no new load, only a new reading of the
    // list.
    watch(
            permissions, this, [](const PermissionBloc &b) { return getPermission(b); },
            [this](const PermissionMap &, const PermissionMap &) { Q_EMIT itemsChanged(); });
}

void ProcessListPager::start(const ProcessListArguments &arguments)
{
    m_arguments = arguments;
    // The previous board's subscription has to end before the new one is asked for, or its changes
    // would keep arriving.
    m_subscription.cancel();
    if (m_hub && m_authentication && arguments.pageId) {
        QList<qint64> workflowIds;
        if (const std::optional<Page> page = readPage(m_pages, *arguments.pageId))
            for (const Workflow &w : page->workflows)
                workflowIds.append(w.id);
        startDetached(subscribe(QPointer<ProcessListPager>(this), workflowIds),
                      "Following a board's changes");
    }
    m_shown.clear();
    m_lastPage = false;
    fetchPage(0, true);
}

// Static, with a guarded pointer, because the pager may be destroyed while the grant is awaited;
// `self` is used freely only before the wait.
QCoro::Task<void> ProcessListPager::subscribe(QPointer<ProcessListPager> self,
                                              QList<qint64> workflowIds)
{
    ValueList topics;
    for (qint64 id : workflowIds) {
        ValueMap topic;
        topic.insert("topic", "/workflow");
        topic.insert("workflowId", id);
        topics.append(topic);
    }
    ValueMap body;
    body.insert("topics", topics);
    // Messages go straight to the holder, not through the pager, hence a guard of its own. The
    // outcome reaches the list through `onState`.
    QPointer<ProcessBloc> target(&self->m_processes);
    // A refused grant leaves the list without pushed changes; the follow logs why.
    QCoro::Task<GrantedFollow> asked = followGrantedTopic(
            *self->m_hub, *self->m_authentication, TopicGrant::registered(std::move(body)),
            [target](const ValueMap &message) {
                if (target)
                    target->add(ProcessRefreshEvent{message});
            },
            QPointer<const QObject>(self.data()), QStringLiteral("Board topics"));
    GrantedFollow follow = co_await asked;
    // Kept as a member so that `start` can cancel it.
    if (self && follow.following())
        self->m_subscription = std::move(follow.subscription);
}

// Does nothing while a page is on its way, so a view may call it repeatedly as it scrolls without
// asking for the same page twice.
void ProcessListPager::nextPage()
{
    if (m_lastPage || m_loadingPage || !m_arguments.pageId)
        return;
    fetchPage(m_pageKey, false);
}

// The emptied list is announced at once, before the first page is asked for again.
void ProcessListPager::refresh()
{
    m_shown.clear();
    m_lastPage = false;
    Q_EMIT itemsChanged();
    fetchPage(0, true);
}

// Each call restarts the single-shot timer, so several letters typed within the pause lead to one
// load.
void ProcessListPager::setSearch(const QString &text)
{
    m_pendingSearch = text;
    m_debounce.start();
}

void ProcessListPager::setFilterQueries(const ValueList &queries)
{
    m_pendingFilters = queries;
    m_debounce.start();
}

void ProcessListPager::applyPending()
{
    // Both kinds of change share the pause, and both are kept: a search typed just after a
    // filter was chosen does not drop the filter.
    if (m_pendingSearch)
        m_search = *std::exchange(m_pendingSearch, std::nullopt);
    if (m_pendingFilters)
        m_filterQueries = *std::exchange(m_pendingFilters, std::nullopt);
    refresh();
}

// Remembers the key and the reset flag so that the same request can be repeated, either once the
// pages are back or after another board's load overtook it.
void ProcessListPager::fetchPage(qint64 pageKey, bool reset)
{
    if (!m_arguments.pageId)
        return;
    m_loadingPage = true;
    m_pageKey = pageKey;
    m_lastReset = reset;
    // Counts requests that are still fetching their board and have not yet sent their event;
    // `requestPage` takes it down again after its wait.
    ++m_preparing;
    startDetached(requestPage(QPointer<ProcessListPager>(this), pageKey, reset),
                  "Asking for a page of processes");
}

QCoro::Task<void> ProcessListPager::requestPage(QPointer<ProcessListPager> self, qint64 pageKey,
                                                bool reset)
{
    // Copied before the wait, since `start` may change the arguments meanwhile. `fetchPage` has
    // checked that it is there.
    const qint64 pageId = *self->m_arguments.pageId;
    std::optional<Tableau> board;
    try {
        board = co_await self->m_boards.getTableauById(pageId);
    } catch (const std::exception &e) {
        // Without the board the page still loads (offline, its stored copy), only without the
        // board's sort order.
        qCInfo(lcData) << "Board" << pageId
                       << "not fetched, the list goes on without its order:" << e.what();
    }
    // The pager may have gone during the wait, so no member may be touched before this test.
    if (!self)
        co_return;
    --self->m_preparing;
    if (board)
        self->m_board = board;
    // A copy, so the sort entry added below does not pile up in the user's filters from one
    // request to the next.
    ValueList queries = self->m_filterQueries;
    if (board && board->config && board->config->order) {
        // Only "lastModifyAt" gets a default direction: it becomes "tabcol-lastModifyAt" with
        // "order_desc", while another column without a type is sent with a null value. The entry
        // goes in front of the user's filters.
        TableauOrderConfig order = *board->config->order;
        if (order.id == QLatin1String("lastModifyAt") && !order.type)
            order.type = QStringLiteral("order_desc");
        ValueMap sort;
        sort.insert(MapKey(QStringLiteral("tabcol-") + order.id),
                    order.type ? Value(*order.type) : Value());
        queries.prepend(sort);
    }
    const std::optional<Page> page = readPage(self->m_pages, pageId);
    if (!page && self->m_pages.state().status == StatusEnum::loading) {
        // The pages are being loaded again (a language switch does it): without the page's
        // workflows every process would be dropped. The request goes once they are there.
        self->m_waitingForPages = true;
        // Leaves `m_loadingPage` set, which is what the watcher on the pages tests before it asks
        // again.
        co_return;
    }
    QList<qint64> workflowIds;
    if (page)
        for (const Workflow &w : page->workflows)
            workflowIds.append(w.id);
    self->m_pageKey = pageKey;
    // The event has no field for the page key; `reset` alone tells a load from the start from a
    // following page.
    self->m_processes.add(
            ProcessGetEvent{.softwareId = self->m_arguments.softwareId,
                            .pageId = pageId,
                            .workflowId = std::nullopt,
                            .workflowIds = workflowIds,
                            .limit = kPageSize,
                            .search = self->m_search,
                            .filterQueries = queries,
                            .filter = columnSearchFilter(boardColumns(page, self->m_phone),
                                                         self->m_search, self->m_language),
                            .reset = reset});
}

void ProcessListPager::onState()
{
    const ProcessState &s = m_processes.state();
    // One holder serves every board screen: what it holds for another board is not this list's.
    if (s.pageId && m_arguments.pageId && *s.pageId != *m_arguments.pageId) {
        // A load of another board that answers while this list's request is out overtook it
        // (the holder publishes only its latest load): ask once more.
        const bool answered = s.status == StatusEnum::success || s.status == StatusEnum::error;
        // Asks again only if no request is still being prepared, as that one will send its own
        // event. `m_askedAgain` limits this to one repeat until an answer for this board arrives,
        // so two boards cannot keep overtaking each other endlessly.
        if (answered && m_loadingPage && m_preparing == 0 && !m_askedAgain) {
            m_askedAgain = true;
            fetchPage(m_pageKey, m_lastReset);
        }
        return;
    }
    bool changed = false;
    if ((s.status == StatusEnum::created || s.status == StatusEnum::updated
         || s.status == StatusEnum::refreshed)
        && s.process && opensFromList(*s.process)) {
        // A process already listed keeps its place; an unknown one goes to the top.
        if (!m_shown.replace(*s.process))
            m_shown.prepend(*s.process);
        changed = true;
        if (s.status == StatusEnum::created)
            Q_EMIT created(*s.process);
    }
    if (s.status == StatusEnum::removed) {
        m_shown.removeIf([&](const Process &p) { return s.deletedIds.contains(p.id); });
        changed = true;
    }
    // Runs after the single process has been put in, so the merge works on a list that already
    // contains it.
    if (s.status == StatusEnum::updated || s.status == StatusEnum::refreshed) {
        m_shown = mergeProcesses(m_processes.pages(), m_shown.toList(), s.data, s.pageId);
        changed = true;
    }
    // A load from the start that this list did not ask for (a duplication reloads the page)
    // replaces the pages.
    const bool firstPage = s.offset == countRoots(s.data);
    // `firstPage` holds when the offset equals the roots in the data: offset 20 with 20 roots
    // replaces the list, offset 40 with 20 roots is a later page and is appended. A later page
    // that was not asked for is ignored.
    if (s.status == StatusEnum::success && (m_loadingPage || firstPage)) {
        m_loadingPage = false;
        m_askedAgain = false;
        if (firstPage)
            m_shown = s.data;
        else
            m_shown.append(s.data);
        // A page of exactly `kPageSize` processes is not taken for the last; the next, shorter
        // answer ends the list.
        m_lastPage = s.data.size() < kPageSize;
        m_pageKey += s.data.size();
        changed = true;
    }
    if (s.status == StatusEnum::error && m_loadingPage) {
        // The stored copy, offline, is the last page.
        m_loadingPage = false;
        m_askedAgain = false;
        m_shown.append(s.data);
        // Stops `nextPage` until `start` or `refresh` begins the list again.
        m_lastPage = true;
        changed = true;
    }
    if (changed)
        Q_EMIT itemsChanged();
}

ProcessRows ProcessListPager::items() const
{
    const std::optional<qint64> pageId = m_arguments.pageId;
    const PermissionMap &permissions = getPermission(m_permissions);
    // Asked once per workflow; the pieces of processes that may all be seen are handed out as
    // they are: a process is several kilobytes, and a board holds thousands.
    QHash<qint64, bool> allowed;
    // The kept pieces were filtered under the earlier rights and page, so they must be dropped
    // before filtering when either has changed, or hidden processes could still be handed out.
    if (permissions != m_keptRights || pageId != m_keptPage) {
        m_kept.forget();
        m_keptRights = permissions;
        m_keptPage = pageId;
    }
    return m_shown.filtered(
            [&](const Process &p) {
                const auto it = allowed.constFind(p.workflow.id);
                if (it != allowed.constEnd())
                    return *it;
                // The right is asked per page and workflow, so the answer for one process holds
                // for the others of its workflow during this call.
                const QString key = encodePermissionKey(pageId, QStringLiteral("page-"))
                        + QLatin1Char('-') + QString::number(p.workflow.id);
                return *allowed.insert(p.workflow.id, hasPermission(permissions, key));
            },
            m_kept);
}

} // namespace tarvik
