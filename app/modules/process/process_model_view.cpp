/*
 * Builds the process screen from the engine's state: a progress view until the engine holds the
 * requested process, then the steps with their header, title, body and action bar. Control runs
 * one way: user input becomes events added to the engine, and watches on small slices of its state
 * decide which widget is rebuilt and which is only updated. The screen view loads the process,
 * follows pushed changes and saves after a pause in typing. The steps view owns the header and the
 * flow controller, the content view swaps the body of the shown step, and the tabs view holds one
 * form per tab. Replaced widgets are hidden at once and deleted later, since the change may come
 * from a signal of theirs. Callbacks that can outlive a view hold it through a QPointer.
 */
#include "modules/process/process_model_view.h"

#include "blocs/activity/activity_bloc.h"
#include "blocs/activity/activity_capture_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "blocs/menu/menu_bloc.h"
#include "blocs/message/message_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/process_form/process_formula_selector.h"
#include "blocs/process_form/process_realtime_feed.h"
#include "blocs/process_list/process_bloc.h"
#include "blocs/shell/shell_mode_bloc.h"
#include "blocs/user/user_bloc.h"
#include "components/routes/screen_parts.h"
#include "components/shared/pdf_viewer/pdf_viewer.h"
#include "components/shared/progress.h"
#include "components/shared/tiles.h"
#include "core/absent_part.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/timers.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/process/process_names.h"
#include "modules/process/process_screen_look.h"
#include "modules/process_form/file_upload_view.h"
#include "modules/process_form/process_layout.h"
#include "repositories/authentication_repository.h"
#include "services/hub_subscriber.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The form is made inside the viewport it stays in: each of its widgets is then styled once,
// under the rules of the window it shows in. Made apart and moved in, every one is styled again.
QScrollArea *scrolledForm(ProcessFormServices services, ProcessFormInputs inputs, QWidget *parent,
                          ProcessFormView **form)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("processScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    *form = new ProcessFormView(std::move(services), std::move(inputs), scroll->viewport());
    // The scroll area takes ownership here, so the caller's form pointer is only good as long as
    // the returned scroll area lives.
    scroll->setWidget(*form);
    return scroll;
}

// What the header's tabs are made of; the loading flag only locks them.
struct HeaderSlice
{
    QList<ProcessDetail> details;
    qint64 stepIndex = 0;

    friend bool operator==(const HeaderSlice &, const HeaderSlice &) = default;
};

// What decides which body the shown step gets.
struct BodySlice
{
    // Empty when the engine has no step, which keeps that case apart from a step whose id is 0.
    std::optional<qint64> stepId;
    qint64 stepIndex = 0;
    bool multiTab = false;
    bool validated = false;
    QList<Metric> metrics;

    friend bool operator==(const BodySlice &, const BodySlice &) = default;
};

// The lock is not part of this slice. It is watched through contentLock, so that a step which only
// opens or closes keeps its form, where a change of any field here makes a new one.
BodySlice bodyOf(const ProcessFormulaState &s)
{
    return {s.step ? std::optional<qint64>(s.step->id) : std::nullopt, s.stepIndex,
            isMultiTabStep(s.step), isShownStepValidated(s), s.metrics};
}

// What the tab records are made of.
struct TabSlice
{
    QList<ValueMap> tabs;
    QMap<QString, bool> stepStates;
    std::optional<qint64> stepId;

    friend bool operator==(const TabSlice &, const TabSlice &) = default;
};

// Early validation is asked first and wins: a step that has it stays open even where isStepLocked
// would close it because of the other steps.
bool contentLock(const ProcessFormulaState &s)
{
    if (hasEarlyValidation(s.steps, s.stepIndex))
        return false;
    return isStepLocked(s.step, s.steps);
}

// A multi-tab step without tabs shows nothing, not even its action bar.
bool hidesFooter(const ProcessFormulaState &s)
{
    // The tabs view hides itself on the same condition, no tab records, so body and action bar are
    // absent together.
    return isMultiTabStep(s.step) && s.tabs.isEmpty();
}

} // namespace

ProcessScreenServices ProcessScreenServices::from(Registry &registry, Navigator &navigator,
                                                  Notify &notify,
                                                  const TranslationService *translations)
{
    ProcessScreenServices s{ProcessFormServices::from(registry, translations),
                            registry.get<PermissionBloc>(),
                            navigator,
                            notify,
                            registry.get<ProcessBloc>(),
                            registry,
                            registry.get<ActivityBloc>(),
                            registry.get<ActivityCaptureBloc>(),
                            registry.get<MessageBloc>(),
                            registry.get<GammeBloc>(),
                            registry.get<MenuBloc>(),
                            registry.get<DrawerBloc>()};
    // These three may be null, and their users test for it: without the hub or its authentication
    // no pushed changes are followed, and without connectivity the content view assumes a network.
    s.hub = registry.peek<HubSubscriber>();
    s.authentication = registry.peek<AuthenticationRepository>();
    s.connectivity = registry.peek<ConnectivityMonitor>();
    s.shellMode = &registry.get<ShellModeBloc>();
    return s;
}

ProcessFooterServices ProcessScreenServices::footer() const
{
    // The values fill ProcessFooterServices by position, so a field added or moved in that struct
    // must be added or moved here too.
    return {form, notify, routines, openSignature, shellMode};
}

// ---- the tabs of a step filled once per tab ----

ProviderServiceTabs::ProviderServiceTabs(ProcessFormServices services, QList<Metric> elements,
                                         QWidget *parent, bool hostStyled)
    : QWidget(parent), m_services(services), m_container(containerElement(elements)),
      m_hostStyled(hostStyled), m_bar(new QTabBar(this)),
      m_error(new QLabel(uiText(u"Configuration de l'étape incomplète : ses onglets n'ont pas "
                                u"d'élément conteneur, ils restent en lecture seule."),
                         this)),
      m_bodies(new QStackedWidget(this))
{
    // The container element only says where the values of the tabs are kept. It is left out of the
    // elements the tab forms show.
    for (const Metric &m : elements) {
        if (m.dataType != u"prestataire_container")
            m_formElements.append(m);
    }
    const ProcessScreenLook &look = processScreenLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.tabGap);
    m_bar->setObjectName(QString::fromLatin1(kProcessTabsName));
    m_bar->setExpanding(false);
    m_bar->setUsesScrollButtons(true);
    m_bar->setDrawBase(false);
    m_error->setObjectName(QStringLiteral("processTabsError"));
    m_error->setWordWrap(true);
    // Fixed for the life of the view, because m_container is set from the elements once. New
    // elements bring a new body, and with it a new tabs view.
    m_error->setVisible(!m_container);
    column->addWidget(m_bar);
    column->addWidget(m_error);
    column->addWidget(m_bodies, 1);
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        // Only a tab chosen by the user may reach the engine. m_syncing marks changes made by this
        // class, and the index is -1 when the bar has lost its last tab.
        if (m_syncing || index < 0 || index >= m_records.size())
            return;
        m_services.engine.add(ProcessMultipleStepChangeEvent{m_records.at(index), false});
        m_bodies->setCurrentIndex(index);
    });

    const ProcessFormulaState &state = m_services.engine.state();
    // The records come first, then the bodies made from them, then the opening move, whose index
    // refers to both. The watch follows last and handles what changes after that.
    m_records = providerServiceTabs(selectTabs(state), getEtatEtapes(state), selectStepId(state));
    rebuildBodies();
    apply(openingTab(m_records));
    m_watches.watch(
            m_services.engine,
            [](const ProcessFormulaState &s) {
                // The same three inputs that providerServiceTabs takes, so no change that could
                // alter a record is missed.
                return TabSlice{s.tabs, getEtatEtapes(s), selectStepId(s)};
            },
            [this](const TabSlice &, const TabSlice &) { refresh(); });
}

// Each page of the stack is a scroll area around a form, so the form is reached through it. With
// no tabs there is no current page and the result is null.
ProcessFormView *ProviderServiceTabs::shownForm() const
{
    auto *scroll = qobject_cast<QScrollArea *>(m_bodies->currentWidget());
    return scroll ? qobject_cast<ProcessFormView *>(scroll->widget()) : nullptr;
}

void ProviderServiceTabs::refresh()
{
    const ProcessFormulaState &state = m_services.engine.state();
    QList<ProviderService> now
            = providerServiceTabs(selectTabs(state), getEtatEtapes(state), selectStepId(state));
    // The engine can change without changing a record. Stopping here keeps the existing forms,
    // with their focus and scroll position, instead of making them again.
    if (now == m_records)
        return;
    // nextTab compares the old records with the new ones, so the old list is kept while m_records
    // already holds the new one for rebuildBodies.
    const QList<ProviderService> before = std::exchange(m_records, std::move(now));
    // Read before the rebuild, which empties the bar and may end on another index.
    const int shown = m_bar->currentIndex();
    rebuildBodies();
    // Tabs that come after the step was shown open as on a first showing.
    apply(before.isEmpty() ? openingTab(m_records) : nextTab(before, m_records, shown));
}

// Replaces all tabs and their forms from m_records, and keeps the shown index where it still
// exists. It sends nothing to the engine: what the change of tabs means there is left to apply().
void ProviderServiceTabs::rebuildBodies()
{
    const int shown = m_bar->currentIndex();
    // Removing, adding and selecting tabs all emit currentChanged. Without this flag the rebuild
    // would send the engine a tab choice the user never made.
    m_syncing = true;
    while (m_bar->count() > 0)
        m_bar->removeTab(0);
    while (QWidget *body = m_bodies->widget(0)) {
        // removeWidget takes the page out of the stack but does not delete it. The deletion waits
        // for the event loop, because the rebuild may have started inside a signal of that very
        // form.
        m_bodies->removeWidget(body);
        body->deleteLater();
    }
    const ValueMap &rawData = m_services.engine.state().rawData;
    for (const ProviderService &tab : std::as_const(m_records)) {
        // A finished tab keeps a mark: the label alone says nothing to a colour-blind user.
        m_bar->addTab(tab.isValid ? QStringLiteral("✓ ") + tab.name : tab.name);
        ProcessFormInputs inputs;
        inputs.elements = m_formElements;
        // Each form gets only its own tab's part of the raw data, looked up by container and tab
        // id.
        inputs.values = tabValues(rawData, m_container, tab.id);
        inputs.tabId = tab.id;
        // The path tells the engine where typed values belong: for container 12 and tab id "a" it
        // is {"12", "a"}. Without a container the path stays empty and the form is locked.
        if (m_container)
            inputs.valuePath = {QString::number(m_container->id), tab.id};
        // Without a container the engine keeps nothing typed on a tab.
        inputs.lock = tab.isValid || !m_container;
        inputs.hostStyled = m_hostStyled;
        ProcessFormView *form = nullptr;
        m_bodies->addWidget(scrolledForm(m_services, std::move(inputs), m_bodies, &form));
    }
    // Fewer tabs than before: the last one shows.
    if (!m_records.isEmpty()) {
        // The index is -1 before the first tabs exist and becomes 0. If the fourth tab was shown,
        // index 3, and two tabs remain, it becomes 1.
        const int index = std::clamp(shown, 0, int(m_records.size()) - 1);
        m_bar->setCurrentIndex(index);
        m_bodies->setCurrentIndex(index);
    }
    m_syncing = false;
    // With no records the whole view goes, the error line included.
    setVisible(!m_records.isEmpty());
}

// Carries out a move worked out by openingTab or nextTab. The three parts are independent, and the
// engine hears of the choice before the tab shows. An empty move leaves everything as
// rebuildBodies left it.
void ProviderServiceTabs::apply(const TabMove &move)
{
    if (move.select)
        m_services.engine.add(ProcessMultipleStepChangeEvent{*move.select, false});
    if (move.clear)
        m_services.engine.add(ProcessMultipleStepChangeEvent{std::nullopt, true});
    if (move.index)
        showTab(*move.index);
}

// Selects a tab without telling the engine. apply() has already sent the event when one is due,
// and the currentChanged handler would send it a second time. Bar and stack must be set together,
// since the handler that normally pairs them returns early here.
void ProviderServiceTabs::showTab(int index)
{
    m_syncing = true;
    m_bar->setCurrentIndex(index);
    m_bodies->setCurrentIndex(index);
    m_syncing = false;
}

// ---- the shown step's body ----

ProcessContentView::ProcessContentView(ProcessFormServices services, Registry &registry,
                                       ConnectivityMonitor *connectivity, QWidget *parent,
                                       std::optional<ProcessFooterServices> footer, bool hostStyled)
    : QWidget(parent), m_services(services), m_registry(registry), m_connectivity(connectivity),
      m_hostStyled(hostStyled), m_column(new QVBoxLayout(this)),
      m_kept(new QLabel(uiText(u"Modifications enregistrées sur l'appareil, en attente d'envoi"),
                        this)),
      m_banner(new QLabel(uiText(u"Hors ligne : les modifications restent sur cet appareil et "
                                 u"partent au retour du réseau."),
                          this)),
      m_closed(new QLabel(this)), m_footerServices(std::move(footer))
{
    const ProcessScreenLook &look = processScreenLook();
    m_column->setContentsMargins(look.contentMargin, look.contentMargin, look.contentMargin, 0);
    m_column->setSpacing(look.contentMargin);
    m_kept->setObjectName(QString::fromLatin1(kProcessKeptOnDeviceName));
    m_kept->setWordWrap(true);
    // The starting value is set by hand; the watch on workOnDevice further down handles the
    // changes. The lock, the capture progress and the action bar are treated the same way.
    m_kept->setVisible(m_services.engine.state().workOnDevice);
    m_column->addWidget(m_kept);
    m_banner->setObjectName(QStringLiteral("processOfflineBanner"));
    m_banner->setWordWrap(true);
    m_column->addWidget(m_banner);
    m_closed->setObjectName(QString::fromLatin1(kStepClosedNoteName));
    m_closed->setWordWrap(true);
    m_column->addWidget(m_closed);
    showClosedNote();
    if (m_connectivity) {
        // The first answer may come after this view is gone, so the coroutine gets a QPointer and
        // not a plain this.
        startDetached(initConnectivityOf(QPointer<ProcessContentView>(this)),
                      "process connectivity");
        m_changes = m_connectivity->onChanged(
                [this](const ConnectivityResult &r) { updateConnectionStatus(r); });
    } else {
        // Nothing to ask: the platform has no connectivity service.
        m_status = {ConnectionKind::other};
    }
    // The company's people, for the step's signature and person choosers.
    if (m_services.users) {
        // A session without a company asks for nothing, and the choosers work with whatever the
        // user bloc already holds.
        if (const std::optional<qint64> company
            = sessionCompanyId(m_services.authentication.state()))
            m_services.users->add(UserGetEvent{*company});
    }
    m_banner->setVisible(isOffline());
    m_watches.watch(
            m_services.engine, [](const ProcessFormulaState &s) { return s.workOnDevice; },
            [this](bool, bool now) { m_kept->setVisible(now); });
    // A new body for each change of step, validation or elements. Typed values are not in the
    // slice, so typing never replaces the form under the user's cursor.
    m_watches.watch(m_services.engine, &bodyOf, [this](const BodySlice &, const BodySlice &) {
        rebuild();
        showClosedNote();
    });
    // The lock can change while the body slice stays equal, for instance when another step gets
    // validated. The form then stays and only its lock is set.
    m_watches.watch(m_services.engine, &contentLock, [this](bool, bool) { applyLock(); });
    m_watches.watch(m_services.engine, &showsCaptureProgress,
                    [this](bool, bool) { applyCaptureProgress(); });
    m_watches.watch(m_services.engine, &hidesFooter, [this](bool, bool) { applyFooterShown(); });
    applyCaptureProgress();
    rebuild();
}

QCoro::Task<void> ProcessContentView::initConnectivityOf(QPointer<ProcessContentView> self)
{
    ConnectivityResult result;
    try {
        // self is read without a test because the coroutine runs in the caller's stack up to this
        // first wait. After the wait the view may be gone, hence the test further down.
        result = co_await self->m_connectivity->check();
    } catch (const std::exception &e) {
        // The status stays until the first change.
        qCInfo(lcUi) << "Connectivity not readable:" << e.what();
        co_return;
    }
    if (self)
        self->updateConnectionStatus(result);
}

// Offline only when the platform reports no connection at all. The fallback status set without a
// connectivity service holds only "other", so it counts as online.
bool ProcessContentView::isOffline() const
{
    return m_status.contains(ConnectionKind::none);
}

void ProcessContentView::updateConnectionStatus(const ConnectivityResult &result)
{
    // Stored before the rest, because isOffline() reads it for the banner and the action bar. An
    // action bar built later gets the same answer in its constructor.
    m_status = result;
    m_banner->setVisible(isOffline());
    if (m_footer)
        m_footer->setOffline(isOffline());
}

ProcessFormView *ProcessContentView::shownForm() const
{
    // rebuild() sets either m_tabs or m_form, never both, so the tabs decide first and m_form is
    // null when there is no form.
    if (m_tabs)
        return m_tabs->shownForm();
    return m_form;
}

void ProcessContentView::flush()
{
    if (m_form)
        m_form->flush();
}

void ProcessContentView::applyLock()
{
    // On a multi-tab step there is no single form to lock: rebuildBodies locks each tab by its own
    // validity.
    if (m_form)
        m_form->setLock(contentLock(m_services.engine.state()));
    showClosedNote();
}

// Tells the user why the step cannot be filled. It depends on the lock and also on the rights the
// form has worked out, so it runs after each change of lock, after rebuild() and each time the
// form rebuilds itself.
void ProcessContentView::showClosedNote()
{
    const ProcessFormulaState &state = m_services.engine.state();
    // A multi-tab step locks each tab on its own.
    const bool shown = state.step && state.process && !isMultiTabStep(state.step);
    // The lock goes first: missing rights are looked at only on an unlocked step, so the two
    // reasons are never shown together. An unlocked step closed by rights alone gets the text
    // about rights.
    const bool locked = shown && contentLock(state);
    // Nobody named for the step: every element is disabled, whatever the lock.
    const bool notNamed = shown && !locked && m_form && !m_form->mayEdit() && !m_form->mayFill();
    // When neither reason holds the old text stays in the hidden label. It is set again before the
    // label is needed.
    m_closed->setVisible(locked || notNamed);
    if (notNamed)
        m_closed->setText(
                uiText(u"Étape non modifiable : vous n'avez pas le droit de la remplir."));
    else if (locked)
        m_closed->setText(isShownStepValidated(state)
                                  ? uiText(u"Étape non modifiable : elle est déjà validée.")
                                  : uiText(u"Étape non modifiable : une étape précédente n'est "
                                           u"pas encore validée."));
}

// The elements of the step that this user may see. Without a permission source nothing is
// filtered.
QList<Metric> ProcessContentView::shownElements() const
{
    const QList<Metric> &elements = m_services.engine.state().metrics;
    if (!m_services.permissions)
        return elements;
    const std::optional<Authentication> &session = m_services.authentication.state().authentication;
    // No session, or one without menu items, counts as an empty list, not as a reason to skip the
    // filter.
    const QList<MenuItem> menuItems
            = session && session->menuItems ? *session->menuItems : QList<MenuItem>();
    return getAvailableMetrics(elements, getPermission(*m_services.permissions), menuItems);
}

// Brings the progress part in line with the state, so it can be called at any time: it makes the
// part when it is wanted and missing, removes it when it is no longer wanted, and otherwise only
// sets the margins.
void ProcessContentView::applyCaptureProgress()
{
    const bool wanted = showsCaptureProgress(m_services.engine.state());
    if (wanted && !m_progress) {
        m_progress = m_registry.get<ScreenParts>()
                             .part(QString::fromLatin1(kCaptureProgressPart))
                             .make({.registry = m_registry, .parent = this});
        // Placed by the banner's position and not by a fixed row, so rows added above the banner
        // do not disturb it.
        if (m_progress)
            m_column->insertWidget(m_column->indexOf(m_banner) + 1, m_progress);
    } else if (!wanted && m_progress) {
        m_progress->hide();
        m_progress->deleteLater();
        // Cleared at once, though the widget lives until the event loop runs, so that a new
        // capture starting before then gets its own progress part.
        m_progress = nullptr;
    }
    // The part may be absent, in which case make() gives nothing and the normal top margin stays.
    const bool shows = wanted && m_progress;
    const ProcessScreenLook &look = processScreenLook();
    // The bar takes its own row under the banner, so that it hides no field.
    m_column->setContentsMargins(look.contentMargin,
                                 shows ? look.captureTopMargin : look.contentMargin,
                                 look.contentMargin, 0);
}

// The bar is hidden and not removed, so it returns with its state when the first tab arrives.
void ProcessContentView::applyFooterShown()
{
    if (m_footer)
        m_footer->setVisible(!hidesFooter(m_services.engine.state()));
}

// Replaces the body and the action bar of the shown step. The old ones are hidden at once, so that
// they leave the layout now, but deleted later, because a button or field of theirs may have led
// here.
void ProcessContentView::rebuild()
{
    const ProcessFormulaState &state = m_services.engine.state();
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // Both are cleared before the new body is chosen, since shownForm() and showClosedNote() use
    // them to tell which kind of step is shown.
    m_form = nullptr;
    m_tabs = nullptr;
    QList<Metric> elements = getMetricChanges(shownElements(), isShownStepValidated(state));
    if (isMultiTabStep(state.step)) {
        m_tabs = new ProviderServiceTabs(m_services, std::move(elements), this, m_hostStyled);
        m_body = m_tabs;
    } else {
        ProcessFormView *form = nullptr;
        m_body = scrolledForm(m_services,
                              {.elements = std::move(elements),
                               .lock = contentLock(state),
                               .hostStyled = m_hostStyled},
                              this, &form);
        m_form = form;
        // The form can change its rights when it rebuilds itself, and the closed note depends on
        // mayEdit() and mayFill().
        connect(m_form, &ProcessFormView::rebuilt, this, &ProcessContentView::showClosedNote);
    }
    m_column->addWidget(m_body, 1);
    if (m_footer) {
        m_footer->hide();
        m_footer->deleteLater();
    }
    // The action bar belongs to one step id, so it is made again with each body. Without a step,
    // or when no services were given, there is none.
    if (m_footerServices && state.step) {
        QPointer<ProcessContentView> self(this);
        m_footer = new ProcessFooterView(
                *m_footerServices, state.step->id,
                [self]() -> ProcessFormView * { return self ? self->shownForm() : nullptr; },
                isOffline(), this);
        m_column->addWidget(m_footer);
        // The watch on hidesFooter only reports changes, so a new bar needs its visibility set
        // here.
        applyFooterShown();
    }
    showClosedNote();
}

// ---- the steps ----

ProcessStepsView::ProcessStepsView(const ProcessScreenServices &services,
                                   ProcessScreenArguments arguments, QWidget *parent,
                                   bool hostStyled)
    : QWidget(parent), m_services(services), m_arguments(std::move(arguments)),
      m_column(new QVBoxLayout(this)), m_title(new ElidedLabel(QString(), this))
{
    // Shown alone, the steps carry the screen's rules; set before the step's body exists, whose
    // forms take their rules from here. Under the screen a second copy would match every widget
    // against each rule twice.
    if (!hostStyled)
        setLookStyle(*this, &processScreenStyle);
    // Passed as already styled in both cases: the rules come from this view, set just above, or
    // from the screen around it.
    m_content = new ProcessContentView(services.form, services.registry, services.connectivity,
                                       this, services.footer(), true);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // A strip in the header's colour, so that number, name and steps read as one bar.
    auto *titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("processTitleBar"));
    titleBar->setAttribute(Qt::WA_StyledBackground);
    auto *titleRow = new QHBoxLayout(titleBar);
    const ProcessScreenLook &look = processScreenLook();
    titleRow->setContentsMargins(look.sidePadding, 0, look.sidePadding, look.titlePadding);
    // The label was made as a child of the steps view. It must sit in the strip, because
    // showTitle() hides the label's parent when there is no title.
    m_title->setParent(titleBar);
    m_title->setObjectName(QString::fromLatin1(kProcessTitleName));
    titleRow->addWidget(m_title);
    m_column->addWidget(titleBar);
    m_column->addWidget(m_content, 1);
    ProcessFormulaBloc &engine = m_services.form.engine;
    m_watches.watch(
            engine,
            [](const ProcessFormulaState &s) {
                return s.process ? processTitle(*s.process) : QString();
            },
            [this](const QString &, const QString &now) { showTitle(now); });
    showTitle(engine.state().process ? processTitle(*engine.state().process) : QString());
    // Only the step details and the shown index make a new header. Loading has its own watch below
    // and just locks the existing one.
    m_watches.watch(
            engine,
            [](const ProcessFormulaState &s) {
                return HeaderSlice{s.steps, s.stepIndex};
            },
            [this](const HeaderSlice &, const HeaderSlice &) { rebuildHeader(); });
    // A new header for every busy spell would leave its row empty for a turn, and the page
    // would jump by its height.
    m_watches.watch(engine, &isLoading, [this](bool, bool now) {
        if (m_header)
            m_header->setLoading(now);
    });
    // The flows follow the engine's status from here, after the header.
    m_flow = std::make_unique<ProcessFlowController>(
            ProcessFlowParts{.engine = engine,
                             .authentication = m_services.form.authentication,
                             .navigator = m_services.navigator,
                             .processes = m_services.processes,
                             .capture = m_services.capture,
                             .routines = m_services.routines,
                             .menu = m_services.menu,
                             .drawer = m_services.drawer,
                             .download
                             = m_services.form.files ? m_services.form.files->download : nullptr},
            m_arguments);
    m_watches.connect(m_flow.get(), &ProcessFlowController::showPdf,
                      [this](const std::optional<QString> &title, const QString &file,
                             bool finished) { showPdf(title, file, finished); });
    m_watches.connect(m_flow.get(), &ProcessFlowController::showMessages,
                      [this](const QStringList &messages) {
                          QStringList lines;
                          // One bullet line per message, so that several messages in a single
                          // dialog stay apart.
                          for (const QString &m : messages)
                              lines.append(QStringLiteral("• ") + m);
                          m_services.notify.showMessageDialog(QString(), lines.join(u'\n'));
                      });
    m_watches.connect(m_flow.get(), &ProcessFlowController::showNotice,
                      [this](const QString &text, NoticeKind kind) {
                          m_services.notify.showSnackBar(text, kind);
                      });
    // Built after m_flow, because the header's back and step callbacks call it.
    rebuildHeader();
    if (m_services.chatAvailable) {
        QPointer<ProcessStepsView> self(this);
        // The notification channel's unread ids join the conversation's once notifications
        // are held; until then the conversation's own count.
        m_chat = m_services.registry.get<ScreenParts>()
                         .part(QString::fromLatin1(kChatButtonPart))
                         .make({.registry = m_services.registry,
                                .pressed =
                                        [self] {
                                            if (self)
                                                self->openChat();
                                        },
                                .parent = this});
    }
    if (m_chat) {
        // The button floats over the content and is in no layout, so this view has to watch the
        // content's layout events to keep it in place.
        m_content->installEventFilter(this);
        placeChatButton();
    }
    // Last in the constructor: a step change or a message that results finds the header, the body
    // and the signal connections ready.
    m_flow->openFirstOpenStep();
}

void ProcessStepsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChatButton();
}

// Puts the button in the lower corner at the end of the reading direction. With a view of 400 by
// 800, a button of 48 by 48, a margin of 16 and an action bar starting at 740, x is 400 - 48 - 16
// = 336 and y is 740 - 48 - 16 = 676. Without a visible bar y is 800 - 48 - 16 = 736.
void ProcessStepsView::placeChatButton()
{
    if (!m_chat)
        return;
    const int margin = processScreenLook().chatMargin;
    const int x
            = layoutDirection() == Qt::RightToLeft ? margin : width() - m_chat->width() - margin;
    // Above the step's action bar, so that it hides none of its buttons.
    int bottom = height();
    // The bar is a child of the content view, so its top is converted to this view's coordinates
    // before it is used.
    if (m_content && m_content->footer() && m_content->footer()->isVisible())
        bottom = m_content->footer()->mapTo(this, QPoint(0, 0)).y();
    m_chat->move(x, bottom - m_chat->height() - margin);
    // Widgets made later, such as a new header or body, would otherwise lie above the button.
    m_chat->raise();
}

// Only observes: the event goes on to the content. A filter sees the event before its target does,
// so the action bar still has its old position here and the placing is queued.
bool ProcessStepsView::eventFilter(QObject *watched, QEvent *event)
{
    // The action bar moves once the content's layout has run.
    if (watched == m_content
        && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        QMetaObject::invokeMethod(
                this, [this] { placeChatButton(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void ProcessStepsView::openChat()
{
    m_services.navigator.push(QString::fromLatin1(kChatRoute),
                              Value(ValueMap{{"processId", m_arguments.processId},
                                             {"title", "Chat"},
                                             // Opened from inside: the menu is there already.
                                             {"flag", true}}));
}

void ProcessStepsView::showTitle(const QString &title)
{
    m_title->setText(title);
    // The whole line when it is cut.
    m_title->setToolTip(title);
    m_title->setAccessibleName(title);
    // Hides the whole strip, not just the label, so that an empty title leaves no coloured band.
    m_title->parentWidget()->setVisible(!title.isEmpty());
}

// Makes a new header from the engine's steps and swaps it for the old one. The callbacks hold a
// QPointer, as the replaced header lives on until the event loop deletes it.
void ProcessStepsView::rebuildHeader()
{
    const ProcessFormulaState &state = m_services.form.engine.state();
    QList<TabItem *> tabs;
    for (qsizetype i = 0; i < state.steps.size(); ++i)
        tabs.append(new TabItem(int(i), state.steps.at(i), m_services.form.translations));
    QPointer<ProcessStepsView> self(this);
    auto *header = new ProcessLayoutHeader(
            tabs, isLoading(state), int(state.stepIndex),
            [self] {
                if (!self)
                    return;
                // Flushed before leaving, so that the last typed values are in the engine when the
                // flow decides how to leave.
                if (self->m_content)
                    self->m_content->flush();
                self->m_flow->leave();
            },
            [self](int index) {
                if (!self)
                    return;
                // What is still held back belongs to the step being left.
                if (self->m_content)
                    self->m_content->flush();
                self->m_flow->changeStep(index);
            },
            this);
    // The old header may be the one being tapped: it goes once the tap is over.
    if (m_header) {
        m_header->hide();
        m_header->deleteLater();
    }
    m_header = header;
    // Row 0 keeps the header above the title strip, whatever was added to the column since.
    m_column->insertWidget(0, header);
    // Now, not at the next turn: the row is never left empty.
    if (isVisible())
        header->show();
}

void ProcessStepsView::showPdf(const std::optional<QString> &title, const QString &file,
                               bool finished)
{
    const std::shared_ptr<FileElementServices> files = m_services.form.files;
    if (!files)
        return;
    Navigator &navigator = m_services.navigator;
    // The viewer is a screen of its own and can close after the steps view and its flow are gone.
    // The finished flag is handed back so that the flow knows which PDF was closed.
    QPointer<ProcessFlowController> flow(m_flow.get());
    navigator.pushScreen(QStringLiteral("pdf_viewer"),
                         new viewers::PdfViewer(title, file, files->media.pdf, navigator),
                         [flow, finished](const Value &) {
                             if (flow)
                                 flow->stepPdfClosed(finished);
                         });
}

// ---- the screen ----

ProcessModelView::ProcessModelView(ProcessScreenServices services, ProcessScreenArguments arguments,
                                   QWidget *parent)
    : QWidget(parent), m_services(services), m_arguments(std::move(arguments)),
      m_ownTimers(m_services.timers ? nullptr : std::make_unique<EventLoopTimers>()),
      m_timers(m_services.timers ? m_services.timers : m_ownTimers.get()),
      m_column(new QVBoxLayout(this)), m_progress(new QWidget(this))
{
    setObjectName(QStringLiteral("page"));
    setLookStyle(*this, &processScreenStyle);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Not a leak: the progress widget belongs to m_progress and is deleted with it.
    new Progress(m_progress);
    m_column->addWidget(m_progress, 1);

    ProcessFormulaBloc &engine = m_services.form.engine;
    // Unread messages are asked for only when the session has a user, since the request needs that
    // id.
    if (const std::optional<qint64> user = sessionUserId(m_services.form.authentication.state()))
        m_services.messages.add(MessageUnreadGetEvent{m_arguments.processId, *user});
    // The engine starts again from its empty state, then loads the process.
    engine.add(ProcessGetOneEvent{m_arguments.processId, m_arguments.pageId});
    // What an earlier process left in the capture goes.
    m_services.capture.add(ActivityCaptureResetEvent{});
    startDetached(startHub(QPointer<ProcessModelView>(this)), "process hub subscription");
    // Only the id is watched. A process that is reloaded or changed under the same id keeps its
    // steps view, and with it the shown step and the typed text.
    m_watches.watch(
            engine,
            [](const ProcessFormulaState &s) {
                return s.process ? std::optional<qint64>(s.process->id) : std::nullopt;
            },
            [this](const std::optional<qint64> &, const std::optional<qint64> &) {
                showProcessOrProgress();
            });
    // Any change of the values restarts the autosave delay, whether it comes from typing or from
    // elsewhere. Whether a save is allowed is decided when the delay ends.
    m_watches.watch(
            engine, [](const ProcessFormulaState &s) { return s.rawData; },
            [this](const ValueMap &, const ValueMap &) { scheduleAutosave(); });
    // The list shows what the engine derives from the values as they change.
    m_watches.watch(
            engine,
            [](const ProcessFormulaState &s) {
                return s.process ? std::optional<ValueMap>(s.process->rawDataDetail) : std::nullopt;
            },
            [this](const std::optional<ValueMap> &, const std::optional<ValueMap> &now) {
                const std::optional<Process> &process = m_services.form.engine.state().process;
                if (now && process)
                    m_services.processes.add(ProcessDetailSyncEvent{*now, process->id});
            });
    // The activities again when the session gains the forms software.
    m_watches.watch(
            m_services.form.authentication,
            [](const AuthenticationState &s) { return sessionHasForms(s); },
            [this](bool, bool) { loadActivities(); });
    // The engine may already hold the process, in which case the watch on the id would have no
    // change to report.
    showProcessOrProgress();
}

ProcessModelView::~ProcessModelView()
{
    // The subscription feeds the engine, which outlives this screen, so it is ended here with the
    // screen.
    m_subscription.cancel();
}

QCoro::Task<void> ProcessModelView::startHub(QPointer<ProcessModelView> self)
{
    if (!self->m_services.hub || !self->m_services.authentication) {
        // Pushed changes of the process do not reach the open screen.
        reportAbsentPart("process hub follow");
        co_return;
    }
    // The references are taken from self before the wait. Afterwards the screen may have been
    // closed, so self is tested before the subscription is stored.
    Subscription followed = co_await followGrantedProcessChanges(
            *self->m_services.hub, *self->m_services.authentication, self->m_arguments.processId,
            self->m_services.form.engine, self.data());
    if (self)
        self->m_subscription = std::move(followed);
}

void ProcessModelView::showProcessOrProgress()
{
    const std::optional<Process> &process = m_services.form.engine.state().process;
    // The id is compared because the engine is shared and may still hold an earlier process. If
    // this screen is for 42 and the engine holds 41, the progress view stays.
    const bool shows = process && process->id == m_arguments.processId;
    m_progress->setVisible(!shows);
    // Both branches also test m_steps, so repeated calls neither build the steps twice nor remove
    // them twice.
    if (shows && !m_steps) {
        loadActivities();
        m_steps = new ProcessStepsView(m_services, m_arguments, this, true);
        // The form's decisions use the workflow's latest schemas from the next build on. The
        // absent watch hands the steps back.
        QWidget *shown
                = m_services.registry.get<ScreenParts>()
                          .part(QString::fromLatin1(kAuthorizationWatchPart))
                          .make({.registry = m_services.registry,
                                 .arguments = Value(ValueMap{{"workflowId", process->workflow.id}}),
                                 .content = m_steps,
                                 .parent = this});
        // Remembered only when the part wrapped the steps in a widget of its own. If it handed
        // back the steps, or nothing, m_watcher stays empty and the steps go into the column
        // directly.
        if (shown && shown != m_steps.data())
            m_watcher = shown;
        m_column->addWidget(shown ? shown : m_steps.data(), 1);
    } else if (!shows && m_steps) {
        // The widget that was put into the column is the one to remove: the wrapper if there is
        // one, otherwise the steps.
        QWidget *shown = m_watcher ? m_watcher.data() : m_steps.data();
        shown->hide();
        shown->deleteLater();
        m_steps = nullptr;
        m_watcher = nullptr;
    }
}

// Called when the steps first show and again when the session's access changes, so the access test
// is made here and not by the callers.
void ProcessModelView::loadActivities()
{
    if (sessionHasForms(m_services.form.authentication.state()))
        m_services.activities.add(ActivityGetEvent{});
}

// Saves once the values have been still for kAutosaveMs. Timers are not cancelled: each carries
// the generation it was started with, and only the latest one acts. Three quick changes numbered
// 5, 6 and 7 start three timers; when the first two fire the counter is already at 7, so only the
// third saves.
void ProcessModelView::scheduleAutosave()
{
    const quint64 generation = ++m_autosaveGeneration;
    m_timers->singleShot(kAutosaveMs, [self = QPointer<ProcessModelView>(this), generation] {
        // The timer may belong to a source outside this screen, so it can fire after the screen is
        // closed.
        if (!self || generation != self->m_autosaveGeneration)
            return;
        ProcessFormulaBloc &engine = self->m_services.form.engine;
        // The rights of now: a move to another step or new rights count.
        if (maySaveProcess(getPermission(self->m_services.permissions), engine.state()))
            engine.add(ProcessUpdateEvent{false, std::nullopt});
    });
}

} // namespace tarvik
