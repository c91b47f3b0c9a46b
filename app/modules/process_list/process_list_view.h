#pragma once

// The process list of one board page: cards on a portrait window, a table on a landscape one,
// a search field and the create button above them. Both lists are Qt item views over one model
// of the loaded pages; the next page loads when the view reaches its end.

#include "blocs/process_list/process_list_pager.h"
#include "modules/process_filter/process_filter_sheet.h"

#include <QWidget>

#include <memory>

class QLabel;
class QListView;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace tarvik {

class AuthenticationRepository;
class HubSubscriber;
class Navigator;
class Notify;
class PageBloc;
class PermissionBloc;
class ProcessBloc;
class ProcessListModel;
class Progress;
class Registry;
class SearchInput;
class TranslationService;

struct ProcessViewServices
{
    ProcessBloc &processes;
    const PageBloc &pages;
    const PermissionBloc &permissions;
    Navigator &navigator;
    Notify &notify;
    // The board definitions are asked through it.
    ApiClient &client;
    // Without them the list shows no pushed change.
    HubSubscriber *hub = nullptr;
    AuthenticationRepository *authentication = nullptr;
    const TranslationService *translations = nullptr;
    int debounceMs = 1000;
    // Without them the list has no filter button and starts unfiltered.
    std::optional<ProcessFilterServices> filter = {};

    static ProcessViewServices from(Registry &registry, Navigator &navigator, Notify &notify,
                                    const TranslationService *translations);
};

// The body of a duplication request for `process` of `board` (none: no board names).
ValueMap duplicationRequest(const Process &process, const std::optional<Tableau> &board,
                            bool withChildren, const QString &language);

// What the create button does for the page and the list's workflow.
struct CreationChoice
{
    enum Kind {
        hidden, // no right to create on the page
        refused, // "Accès refusé."
        create, // at once, of `workflows.first()`
        choose, // the sheet over `workflows`
        nothing, // every right but no workflow: the holder ignores it
    };
    Kind kind = hidden;
    QList<Workflow> workflows;
};
CreationChoice creationChoice(const PermissionBloc &permissions, const PageBloc &pages,
                              std::optional<qint64> pageId, std::optional<qint64> workflowId);

class ProcessView final : public QWidget
{
    Q_OBJECT

public:
    ProcessView(ProcessViewServices services, const ProcessListArguments &arguments,
                QWidget *parent = nullptr);
    ~ProcessView() override;

    ProcessListPager &pager() { return m_pager; }
    ProcessListModel &model() { return *m_model; }
    QListView *cards() const { return m_cards; }
    QTableView *table() const { return m_table; }
    SearchInput *search() const { return m_search; }
    QToolButton *createButton() const { return m_create; }
    // Null without filter services or a board.
    ProcessFilterAction *filterButton() const { return m_filter; }
    // The page shown: 0 progress, 1 cards, 2 table, 3 empty.
    int shownPage() const;
    // Opens the process the row shows.
    void openRow(int row);
    void pressCreate();
    // The duplication dialog of the row's process (a long press on a card).
    void duplicateRow(int row);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void refreshCreate();
    void applyWidths();
    void scrolled(int value, int maximum);
    void open(const Process &process);

    ProcessViewServices m_services;
    ProcessListPager m_pager;
    ProcessListModel *m_model;
    SearchInput *m_search;
    QToolButton *m_create;
    ProcessFilterAction *m_filter = nullptr;
    QStackedWidget *m_stack;
    Progress *m_progress;
    QListView *m_cards;
    QTableView *m_table;
    QWidget *m_empty;
    QLabel *m_emptyText;
    QString m_language;
};

} // namespace tarvik
