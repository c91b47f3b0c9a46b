#pragma once

// The process list of one board page: cards on a portrait window, a table on a landscape one,
// a search field and the create button above them. Both lists are Qt item views over one model
// of the loaded pages; the next page loads when the view reaches its end.

#include "blocs/process_list/process_list_pager.h"
#include "core/watch.h"
#include "modules/process_filter/process_filter_sheet.h"
#include "modules/process_list/process_columns.h"

#include <QPoint>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractItemView;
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
class SettingBloc;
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
    // None: the names are shown in French.
    const TranslationService *translations = nullptr;
    int debounceMs = 1000;
    // Without them the list has no filter button and starts unfiltered.
    std::optional<ProcessFilterServices> filter = {};
    // The user's equipment display settings; without them equipment paths are shown whole.
    const SettingBloc *settings = nullptr;
    // Opens a process's PDF file (its path, its name as the title); without it a PDF cell
    // opens nothing.
    std::function<void(const QString &path, const QString &name)> openPdf = {};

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
    // The active filter group's name (hidden without one), and the list error's retry button.
    QToolButton *filterName() const { return m_filterName; }
    QWidget *retryButton() const { return m_retry; }
    QLabel *emptyText() const { return m_emptyText; }
    // The page shown: 0 progress, 1 cards, 2 table, 3 empty.
    int shownPage() const;
    // Opens the process the row shows.
    void openRow(int row);
    void pressCreate();
    // A tap on the row of `index` at the last press's point: a PDF cell opens the row's files,
    // the rest of the row the process.
    void tapAt(QAbstractItemView &view, const QModelIndex &index);
    // Where a card shows the column's cell, in the cards' viewport.
    QRect cardCell(int row, int column) const;
    // The duplication dialog of the row's process (a long press on a card).
    void duplicateRow(int row);
    // How the lists' last column texts are measured for its width; a test counts the calls.
    void setTextMeasure(WidestText::Measure measure)
    {
        m_measure = std::move(measure);
        // Another measure need not give a number's digits one width, as a font of tabular
        // figures does.
        m_cardWidest.setDigitsAlike(false);
        m_tableWidest.setDigitsAlike(false);
    }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void refreshCreate();
    void applyWidths();
    qreal widestLastText(WidestText &widest, const QFont &font,
                         qreal bound = std::numeric_limits<qreal>::infinity());
    void showFilterName(qint64 board);
    QWidget *makeRetryButton();
    void scrolled(int value, int maximum);
    void open(const Process &process);
    // The PDF column at the view's point, when the row there has files: opens them and says so.
    QStyleOptionViewItem cardOption(const QModelIndex &index) const;
    bool openPdfAt(const QAbstractItemView &view, const QModelIndex &index, const QPoint &at);
    void openPdfs(const Process &process, const QPoint &globalAt);

    ProcessViewServices m_services;
    ProcessListPager m_pager;
    ProcessListModel *m_model;
    SearchInput *m_search;
    QToolButton *m_create;
    ProcessFilterAction *m_filter = nullptr;
    QToolButton *m_filterName = nullptr;
    QStackedWidget *m_stack;
    Progress *m_progress;
    QListView *m_cards;
    QTableView *m_table;
    QWidget *m_empty;
    QWidget *m_nothing;
    QLabel *m_emptyText;
    QWidget *m_retry;
    QString m_language;
    QPoint m_pressAt;
    WidestText::Measure m_measure = [](const QFontMetricsF &metrics, const QString &text) {
        return metrics.horizontalAdvance(text);
    };
    WidestText m_cardWidest;
    WidestText m_tableWidest;
    // Last: the follows of the holders and the pager end before the members and children go.
    WatchScope m_watches{this};
};

} // namespace tarvik
