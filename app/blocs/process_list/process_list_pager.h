#pragma once

// The pages a process list screen shows: it asks the list holder for one page at a time with
// the search text, the filters and the board's sort order, keeps the loaded pages, follows the
// holder's changes (creations, put-backs, hub changes) and keeps only the processes the user has
// a right to on the page. It holds no widget, so the screen's paging is tested without one.

#include "blocs/process_list/process_bloc.h"
#include "blocs/process_list/process_rows.h"
#include "models/access/permission_rules.h"
#include "models/process/tableau.h"
#include "platform/subscription.h"
#include "repositories/tableau_repository.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

namespace tarvik {

class AuthenticationRepository;
class HubSubscriber;
class PageBloc;
class PermissionBloc;

struct ProcessListArguments
{
    std::optional<qint64> softwareId;
    std::optional<qint64> pageId;
    std::optional<qint64> workflowId;

    // From the route's map ("softwareId", "pageId", "workflowId").
    static ProcessListArguments from(const Value &arguments);
};

class ProcessListPager : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;

    // All must outlive the pager; the board definitions are asked through `client`.
    // `debounceMs`: how long search and filter changes wait.
    ProcessListPager(ProcessBloc &processes, const PageBloc &pages,
                     const PermissionBloc &permissions, ApiClient &client, int debounceMs = 1000,
                     QObject *parent = nullptr);

    // With them, `start` follows the hub's changes of the page's workflows.
    void followHub(HubSubscriber &hub, AuthenticationRepository &authentication)
    {
        m_hub = &hub;
        m_authentication = &authentication;
    }

    // The page the screen shows; loads its first page.
    void start(const ProcessListArguments &arguments);
    // The next page, when the last one asked for has come and was not the last.
    void nextPage();
    // From the first page again.
    void refresh();
    // Applied after the pause, with any filter change made meanwhile.
    void setSearch(const QString &text);
    void setFilterQueries(const ValueList &queries);
    // The filters the first page is asked with (the board's saved filter), before `start`.
    void presetFilterQueries(ValueList queries) { m_filterQueries = std::move(queries); }
    // Whether the columns are the phone's (which columns the search filter covers).
    void setPhone(bool phone) { m_phone = phone; }
    void setLanguage(const QString &code) { m_language = code; }

    // The shown processes the user has a right to see on the page. The pieces it shares with
    // the list handed out before hold the same processes.
    ProcessRows items() const;
    bool isLastPage() const { return m_lastPage; }
    bool isLoadingPage() const { return m_loadingPage; }
    // A board is being fetched before a page request goes to the holder.
    bool isPreparingPage() const { return m_preparing > 0; }
    const ProcessListArguments &arguments() const { return m_arguments; }
    const std::optional<Tableau> &board() const { return m_board; }
    const QString &search() const { return m_search; }
    const ValueList &filterQueries() const { return m_filterQueries; }

Q_SIGNALS:
    void itemsChanged();
    // A process made from this list: the screen opens it.
    void created(const Process &process);

private:
    static QCoro::Task<void> requestPage(QPointer<ProcessListPager> self, qint64 pageKey,
                                         bool reset);
    static QCoro::Task<void> subscribe(QPointer<ProcessListPager> self, QList<qint64> workflowIds);
    void fetchPage(qint64 pageKey, bool reset);
    void onState();
    void applyPending();

    ProcessBloc &m_processes;
    const PageBloc &m_pages;
    const PermissionBloc &m_permissions;
    TableauRepository m_boards;
    ProcessListArguments m_arguments;
    std::optional<Tableau> m_board;
    QString m_search;
    ValueList m_filterQueries;
    std::optional<QString> m_pendingSearch;
    std::optional<ValueList> m_pendingFilters;
    QTimer m_debounce;
    ProcessRows m_shown;
    // What the rights let through of `m_shown`, for the rights and page it was worked out for:
    // a redraw hands out the same rows, and the board's model keeps them.
    mutable ProcessRows::Kept m_kept;
    mutable PermissionMap m_keptRights;
    mutable std::optional<qint64> m_keptPage;
    qint64 m_pageKey = 0;
    bool m_lastPage = false;
    bool m_loadingPage = false;
    bool m_lastReset = true;
    // The request out was asked again once already, after another board's load overtook it.
    bool m_askedAgain = false;
    // A request waits for the pages being loaded again.
    bool m_waitingForPages = false;
    int m_preparing = 0;
    bool m_phone = true;
    QString m_language = QStringLiteral("fr");
    HubSubscriber *m_hub = nullptr;
    AuthenticationRepository *m_authentication = nullptr;
    Subscription m_subscription;
};

// Processes of a workflow with a package other than "dt3" open nowhere from the lists.
bool opensFromList(const Process &process);

} // namespace tarvik
