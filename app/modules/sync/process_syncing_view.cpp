#include "modules/sync/process_syncing_view.h"

#include "blocs/menu/menu_bloc.h"
#include "blocs/shell/feature_calls.h"
#include "components/shared/buttons.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/registry.h"
#include "core/status_enum.h"
#include "core/timers.h"
#include "core/translation_service.h"
#include "core/watch.h"
#include "modules/sync/process_syncing_look.h"
#include "theme/assets.h"

#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvik {

namespace {

constexpr int kSyncTickMs = 33;

bool hasEnded(StatusEnum status)
{
    return status == StatusEnum::synced || status == StatusEnum::syncError;
}

} // namespace

ProcessSyncingServices ProcessSyncingServices::from(Registry &registry, Navigator &navigator)
{
    return ProcessSyncingServices{registry.get<MenuBloc>(), registry.get<DrawerBloc>(),
                                  registry.get<ProcessEngineCalls>(), navigator};
}

ProcessSyncingView::ProcessSyncingView(ProcessSyncingServices services, QWidget *parent)
    : QWidget(parent), m_services(services),
      m_ownTimers(services.timers ? nullptr : std::make_unique<EventLoopTimers>()),
      m_timers(services.timers ? services.timers : m_ownTimers.get()), m_tick(new QTimer(this))
{
    setObjectName(QStringLiteral("page"));
    setProperty("kind", QStringLiteral("processSyncing"));
    setAttribute(Qt::WA_StyledBackground);
    setLookStyle(*this, &processSyncingStyle);
    const ProcessSyncingLook &look = processSyncingLook();

    m_picture = QPixmap(assetPath(u"images/loading.png"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(look.margin, look.margin, look.margin, look.margin);
    column->setSpacing(0);
    column->addStretch();
    m_pictureArea = new QWidget(this);
    m_pictureArea->setObjectName(QStringLiteral("processSyncingPicture"));
    const int pictureHeight = m_picture.isNull()
            ? look.pictureWidth
            : look.pictureWidth * m_picture.height() / std::max(1, m_picture.width());
    m_pictureArea->setFixedSize(look.pictureWidth, pictureHeight);
    column->addWidget(m_pictureArea, 0, Qt::AlignHCenter);
    column->addSpacing(look.pictureGap);
    // Shown as is, in every language.
    m_text = new QLabel(QStringLiteral("Data is syncing. Please wait..."), this);
    m_text->setObjectName(QStringLiteral("processSyncingText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    column->addSpacing(look.leaveGap);
    m_leave = new ValidateButton({.label = uiText(u"Continuer en arrière-plan"),
                                  .width = look.leaveWidth,
                                  .onPressed =
                                          [this] {
                                              leave();
                                          }},
                                 this);
    m_leave->setObjectName(QStringLiteral("processSyncingLeave"));
    m_leave->hide();
    column->addWidget(m_leave, 0, Qt::AlignHCenter);
    column->addStretch();

    m_startedMs = QDateTime::currentMSecsSinceEpoch();
    connect(m_tick, &QTimer::timeout, this, [this] {
        m_pictureArea->update();
        update();
    });
    m_tick->start(kSyncTickMs);
    QPointer<ProcessSyncingView> self(this);
    m_timers->singleShot(kTurningLimitMs, [self] {
        if (self)
            self->stopTurning();
    });
    // A replay that never ends must not keep the user here: the way out leaves it running.
    m_timers->singleShot(kOfferLeaveMs, [self] {
        if (self)
            self->m_leave->show();
    });

    m_engineChanges = m_services.engine.onStatusChanged([self] {
        if (self)
            self->follow();
    });
    watch(
            m_services.menu, this, [](const MenuBloc &m) { return selectMenuItems(m); },
            [this](const QList<DrawerItem> &, const QList<DrawerItem> &) { follow(); });
    follow();
}

ProcessSyncingView::~ProcessSyncingView() = default;

qreal ProcessSyncingView::angle() const
{
    if (m_stillAngle >= 0)
        return -m_stillAngle;
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_startedMs;
    return -qreal(elapsed % kTurnMs) / kTurnMs * 4 * 360;
}

bool ProcessSyncingView::isTurning() const
{
    return m_tick->isActive();
}

void ProcessSyncingView::stopTurning()
{
    // Back to its start and still; the text stays.
    m_tick->stop();
    m_stillAngle = 0;
    update();
}

void ProcessSyncingView::follow()
{
    // The replay's end is heard whatever the menu holds: an empty menu leads to the
    // access-denied screen rather than keeping the user here.
    if (hasEnded(m_services.engine.status()))
        leave();
}

void ProcessSyncingView::leave()
{
    if (m_leaving)
        return;
    m_leaving = true;
    // Once the current frame is drawn; the screen goes with the stack it replaces.
    const MenuBloc *menu = &m_services.menu;
    DrawerBloc *drawer = &m_services.drawer;
    Navigator *navigator = &m_services.navigator;
    QTimer::singleShot(0, this, [menu, drawer, navigator] {
        const std::optional<DrawerItem> first = readFirstMenuItem(*menu);
        if (!first) {
            qCInfo(lcUi) << "Synchronisation screen left with an empty menu";
            navigator->pushAndRemoveAll(QStringLiteral("/accessDenied"));
            return;
        }
        const QString key = first->key;
        navigator->pushAndRemoveAll(first->route.value_or(QStringLiteral("/")),
                                    Value(first->arguments));
        drawer->add(DrawerChangeEvent{key});
    });
}

void ProcessSyncingView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    const QRectF box = m_pictureArea->geometry();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(box.center());
    painter.rotate(angle());
    const QRectF centred(-box.width() / 2, -box.height() / 2, box.width(), box.height());
    if (!m_picture.isNull()) {
        painter.drawPixmap(centred, m_picture, QRectF(m_picture.rect()));
        return;
    }
    const ProcessSyncingLook &look = processSyncingLook();
    QPen pen(look.arc, look.arcWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal inset = look.arcWidth;
    painter.drawArc(centred.adjusted(inset, inset, -inset, -inset), 0, 270 * 16);
}

} // namespace tarvik
