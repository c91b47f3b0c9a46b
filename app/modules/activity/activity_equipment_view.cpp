#include "modules/activity/activity_equipment_view.h"

#include "blocs/activity/activity_equipment_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "components/core/busy_indicator.h"
#include "components/kit_look.h"
#include "components/layout/responsive.h"
#include "components/layout/side_panel.h"
#include "components/shared/placeholders.h"
#include "core/absent_part.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "core/utils/utilities.h"
#include "modules/activity/activity_equipment_add_view.h"
#include "modules/activity/activity_equipment_import.h"
#include "modules/activity/activity_header_view.h"
#include "modules/activity/activity_look.h"
#include "modules/activity/activity_names.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvik::activity_setup {

namespace {

// A wide window shows the add view as a side panel.
bool addViewAsPanel(const QWidget &view)
{
    const WindowMetrics metrics = Responsive::metricsOf(view);
    return Responsive::isDesktop(metrics) || Responsive::isTabletLandscape(metrics);
}

// In place of a readings screen the routes did not give.
QWidget *readingsUnavailable()
{
    reportAbsentPart("activity readings screen");
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("page"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(page);
    column->addWidget(new ScreenComingLater(page));
    return page;
}

} // namespace

ActivityEquipmentServices ActivityEquipmentServices::from(Registry &registry, Navigator &navigator,
                                                          Notify &notify,
                                                          ActivityReadingsScreen readings)
{
    return {registry.get<ActivityEquipmentBloc>(), registry.get<EquipmentBloc>(), navigator, notify,
            std::move(readings)};
}

std::optional<ActivityEquipmentArguments> ActivityEquipmentArguments::from(const Value &arguments)
{
    if (!arguments.isMap() || !arguments["id"].isInt())
        return std::nullopt;
    ActivityEquipmentArguments a;
    a.activityId = arguments["id"].toInt();
    a.name = arguments["libelle"].isText() ? arguments["libelle"].toText() : QString();
    a.isValid = arguments["isValid"].isBool() && arguments["isValid"].toBool();
    return a;
}

Value ActivityEquipmentArguments::toValue() const
{
    return Value(ValueMap{{"id", activityId}, {"libelle", name}, {"isValid", isValid}});
}

QList<ActivityEquipment> activityEquipmentMatching(const QList<ActivityEquipment> &list,
                                                   const QString &search)
{
    if (search.isEmpty())
        return list;
    QList<ActivityEquipment> out;
    for (const ActivityEquipment &e : list) {
        if (searchWithoutAccents(e.name, search))
            out.append(e);
    }
    return out;
}

// ---- ActivityEquipmentListItemView

ActivityEquipmentListItemView::ActivityEquipmentListItemView(
        const ActivityEquipment &equipment, std::function<void(const ActivityEquipment &)> onTap,
        QWidget *parent)
    : QFrame(parent), m_equipment(equipment), m_onTap(std::move(onTap)), m_name(new QLabel(this))
{
    const ActivityLook &look = activityLook();
    setProperty("kind", QStringLiteral("activityEquipmentRow"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(look.rowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(look.sideInset, 0, look.sideInset, 0);
    m_name->setProperty("kind", QStringLiteral("activityName"));
    m_name->setTextFormat(Qt::PlainText);
    // Server names that the company translated show in the user's language.
    m_name->setText(uiText(equipment.name));
    alignToReading(*m_name);
    row->addWidget(m_name, 1);
    setAccessibleName(m_name->text());
}

void ActivityEquipmentListItemView::tap()
{
    if (m_onTap)
        m_onTap(m_equipment);
}

void ActivityEquipmentListItemView::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

// ---- ActivityEquipmentListView

ActivityEquipmentListView::ActivityEquipmentListView(
        const QList<ActivityEquipment> &list, std::function<void(const ActivityEquipment &)> onTap,
        QWidget *parent)
    : QWidget(parent)
{
    setProperty("kind", QStringLiteral("activityList"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (list.isEmpty()) {
        column->addWidget(new NoneItemText(this));
        column->addStretch(1);
        return;
    }
    for (const ActivityEquipment &equipment : list) {
        auto *row = new ActivityEquipmentListItemView(equipment, onTap, this);
        row->setObjectName(QString::fromLatin1(kActivityEquipmentRowPrefix)
                           + QString::number(equipment.id));
        m_rows.append(row);
        column->addWidget(row);
    }
    column->addStretch(1);
}

// ---- ActivityEquipmentView

ActivityEquipmentView::ActivityEquipmentView(ActivityEquipmentServices services,
                                             ActivityEquipmentArguments activity, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_activity(std::move(activity)),
      m_header(new ActivityHeaderView([this](const QString &text) { search(text); })),
      m_back(nullptr), m_addButton(nullptr), m_content(nullptr), m_progress(nullptr),
      m_import(new ActivityEquipmentImport(m_services.placements, m_activity.activityId, this)),
      m_alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("activityEquipment"));
    setLookStyle(*this, &activityStyle);
    const ActivityLook &look = activityLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(look.barHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(look.sideInset, 0, look.sideInset, 0);
    barRow->setSpacing(look.gap);
    m_back = activityBackButton(bar);
    connect(m_back, &QToolButton::clicked, this, [this] { m_services.navigator.pop(); });
    barRow->addWidget(m_back);
    m_header->setParent(bar);
    barRow->addWidget(m_header, 1);
    column->addWidget(bar);

    auto *headline = new QWidget(this);
    headline->setProperty("kind", QStringLiteral("activityList"));
    headline->setAttribute(Qt::WA_StyledBackground);
    auto *headlineRow = new QHBoxLayout(headline);
    headlineRow->setContentsMargins(look.sideInset, look.gap, look.sideInset, look.gap);
    auto *title = new QLabel(uiText(u"Eléments"), headline);
    title->setProperty("kind", QStringLiteral("activityHeading"));
    headlineRow->addWidget(title, 1);
    m_addButton = activityGlyphButton(QStringLiteral("icon-plus"), uiText(u"Ajouter un élément"),
                                      QStringLiteral("activityAdd"), headline);
    m_addButton->setObjectName(QString::fromLatin1(kActivityEquipmentAddName));
    // A valid activity keeps its equipment: the plus stays, and does nothing.
    m_addButton->setProperty("inert", m_activity.isValid);
    connect(m_addButton, &QToolButton::clicked, this,
            [this] { startDetached(openAddView(), "activity equipment add view"); });
    headlineRow->addWidget(m_addButton);
    column->addWidget(headline);
    auto *line = new QFrame(this);
    line->setProperty("kind", QStringLiteral("activityDivider"));
    line->setFixedHeight(1);
    column->addWidget(line);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    content->setProperty("kind", QStringLiteral("activityList"));
    content->setAttribute(Qt::WA_StyledBackground);
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(0);
    m_progress = new QWidget(content);
    auto *progressColumn = new QVBoxLayout(m_progress);
    progressColumn->addStretch(1);
    progressColumn->addWidget(new BusyIndicator(kitLook().busyIndicatorSize, m_progress), 0,
                              Qt::AlignCenter);
    progressColumn->addStretch(1);
    m_content->addWidget(m_progress, 1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    m_watches.connect(m_import, &ActivityEquipmentImport::showNotice,
                      [this](const QString &text, NoticeKind kind) {
                          m_services.notify.showSnackBar(text, kind);
                      });
    m_queueRebuild = oncePerTurn(this, [this] { rebuild(); });
    m_watches.watch(
            m_services.placements,
            [](const ActivityEquipmentState &s) { return std::make_pair(s.status, s.data); },
            [this](const auto &, const auto &) { m_queueRebuild(); });
    m_services.placements.add(ActivityEquipmentGetEvent{m_activity.activityId});
    rebuild();
}

ActivityEquipmentView::~ActivityEquipmentView()
{
    *m_alive = false;
}

bool ActivityEquipmentView::showsProgress() const
{
    return !m_progress->isHidden();
}

void ActivityEquipmentView::search(const QString &text)
{
    if (text == m_search)
        return;
    m_search = text;
    rebuild();
}

void ActivityEquipmentView::rebuild()
{
    const ActivityEquipmentState &state = m_services.placements.state();
    delete m_list;
    m_list = nullptr;
    if (state.status == StatusEnum::loading) {
        m_progress->show();
        return;
    }
    m_progress->hide();
    const QPointer<ActivityEquipmentView> self(this);
    m_list = new ActivityEquipmentListView(activityEquipmentMatching(state.data, m_search),
                                           [self](const ActivityEquipment &e) {
                                               if (self)
                                                   self->openReadings(e);
                                           });
    m_content->addWidget(m_list, 1);
}

QCoro::Task<void> ActivityEquipmentView::openAddView()
{
    if (m_activity.isValid || m_adding)
        co_return;
    m_adding = true;
    const bool asPanel = addViewAsPanel(*this);
    const std::shared_ptr<bool> alive = m_alive;
    const QPointer<ActivityEquipmentView> self(this);
    ActivityEquipmentAddView::Opening opening{
            .navigator = m_services.navigator,
            .window = *window(),
            .equipment = m_services.equipment,
            .asPanel = asPanel,
            .selection = m_import->selection(),
            .onSelection =
                    [self](const QStringList &keys) {
                        if (self)
                            self->m_import->setSelection(keys);
                    },
            .onImport =
                    [self](const std::function<void()> &closePage) {
                        if (self)
                            self->m_import->run(closePage);
                    }};
    QCoro::Task<Value> shown = ActivityEquipmentAddView::open(std::move(opening));
    const Value result = co_await shown;
    if (!*alive)
        co_return;
    m_adding = false;
    if (result.isText() && result.toText() == QString::fromLatin1(kChangeOrientation)) {
        // Opened again in the form that fits the turned window, with the same choice.
        QTimer::singleShot(kReopenDelayMs, this,
                           [this] { startDetached(openAddView(), "activity equipment add view"); });
        co_return;
    }
    // A panel dismissed with a choice imports it. A page left by its arrow has no choice left;
    // one closed because its window goes (as a panel then) imports nothing either.
    if (result.isNull() && asPanel && window()->isVisible() && !m_import->selection().isEmpty())
        m_import->run();
}

void ActivityEquipmentView::openReadings(const ActivityEquipment &equipment)
{
    const ActivityReadingsScreen readings = m_services.readings;
    const bool valid = m_activity.isValid;
    handleShowReleveModal(
            *window(),
            [readings, equipment, valid](bool wide, const PageCloser &close) -> QWidget * {
                QWidget *screen = readings ? readings({equipment, valid, wide, close}) : nullptr;
                return screen ? screen : readingsUnavailable();
            },
            kReadingsPanelWidthFactor);
}

} // namespace tarvik::activity_setup
