/*
 * Bundles the registry's holders for the routine views of one form and gives those views their
 * shared helpers. The bundle keeps references and raw pointers, so the holders, the notifier and
 * the navigator must outlive it. Lists are read afresh at each lookup, whereas the data for an
 * article pointing is a snapshot taken when it is asked for.
 */
#include "modules/gamme/gamme_form_services.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/gamme/gamme_article_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/status/status_cubit.h"
#include "components/routes/screen_routes.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/quiet_notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "modules/gamme/gamme_glyphs.h"
#include "modules/gamme/gamme_log.h"
#include "storages/access_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"

#include <QToolButton>

namespace tarvik {

TARVIK_DEFINE_LOG(lcUiGamme, ui, gamme)

CellLookupBoxes CellLookupBoxes::from(Registry &registry)
{
    return CellLookupBoxes{registry.get<EquipmentBox>(), registry.get<UserBox>(),
                           registry.get<ProviderBox>(), registry.get<StatusBox>()};
}

gamme::CellLookups storedCellLookups(const CellLookupBoxes &boxes, const EquipmentBloc *equipment,
                                     const StatusCubit *statuses)
{
    gamme::CellLookups l;
    // Typed records come from the box in either case; untyped ones count only while the holder has
    // no data. With 2 typed and 3 untyped records stored and 5 in the holder, the result is 2
    // articles and 5 equipment; with an empty holder it is 2 and 3.
    for (const Equipment &e : boxes.equipment.getAll().values()) {
        // Articles are equipment records of a kind.
        if (e.type)
            l.articles.append(e);
        else if (!equipment || equipment->state().data.isEmpty())
            l.equipment.append(e);
    }
    // Replaces the list whole. The loop skipped untyped records under the same condition, so the
    // two sources never mix; keep both tests alike.
    if (equipment && !equipment->state().data.isEmpty())
        l.equipment = equipment->state().data;
    l.users = boxes.users.getAll().values();
    l.providers = boxes.providers.getAll().values();
    l.statuses = statuses && !getStatus(*statuses).isEmpty() ? getStatus(*statuses)
                                                             : boxes.statuses.getAll().values();
    return l;
}

std::shared_ptr<GammeFormServices> GammeFormServices::from(Registry &registry, Notify *notify,
                                                           Navigator *navigator,
                                                           const TranslationService *translations)
{
    try {
        // These two are optional and may be null, which storedCellLookups handles by reading the
        // boxes. A null found here stays null for the life of the bundle.
        const EquipmentBloc *equipment = registry.peek<EquipmentBloc>();
        const StatusCubit *statuses = registry.peek<StatusCubit>();
        const CellLookupBoxes boxes = CellLookupBoxes::from(registry);
        // Filled by position, in the order of the struct's fields. The last two, files and
        // resizePictures, keep their empty defaults here.
        return std::make_shared<GammeFormServices>(GammeFormServices{
                registry.get<ProcessFormulaBloc>(), registry.get<GammeBloc>(),
                registry.get<AssocieeGammeBloc>(), registry.get<AuthenticationBloc>(),
                registry.get<GammeArticleBloc>(), partOr<QuietNotify>(notify),
                [boxes, equipment, statuses] {
                    return storedCellLookups(boxes, equipment, statuses);
                },
                navigator, translations});
    } catch (const RegistryError &e) {
        // A single required holder or box missing is enough to end here, and the caller gets null
        // instead of a partial bundle.
        qCWarning(lcUiGamme) << "No routine holders for the process form:" << e.what();
        return nullptr;
    }
}

QToolButton *equipmentDetailButton(Navigator &navigator, qint64 equipmentId)
{
    // Created without a parent: the caller has to put it in a layout or otherwise take ownership.
    auto *detail = new QToolButton;
    detail->setObjectName(QStringLiteral("gammeEquipmentDetail"));
    detail->setProperty("kind", QStringLiteral("gammeMenu"));
    gamme::setGlyph(detail, QStringLiteral("icon-info"));
    detail->setAccessibleName(uiText(u"Détail"));
    detail->setToolTip(uiText(u"Détail"));
    Navigator *to = &navigator;
    QObject::connect(detail, &QToolButton::clicked, detail, [to, equipmentId] {
        to->push(QString::fromLatin1(kEquipmentDetailRoute),
                 Value(ValueMap{{"equipmentId", equipmentId},
                                {"tabs", QStringLiteral("builtIn")},
                                {"firstTab", qint64(0)}}));
    });
    return detail;
}

void showPointingNotice(GammeFormServices &services, quint64 request)
{
    // Taken out of the bundle so that the callback does not depend on it still existing when the
    // answer comes. The connection's context is the article holder, so it ends with that holder at
    // the latest.
    GammeArticleBloc *articles = &services.articles;
    Notify *notify = &services.notify;
    // The callback needs its own connection to end it, but connect() returns that only after the
    // callback is made; the shared pointer lets it be filled in afterwards.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(
            articles, &StateHolderBase::changed, articles, [articles, notify, request, once] {
                const GammeArticlePointOutcome &outcome = articles->state().pointing;
                // The holder also changes for other requests and before the answer, so those
                // changes leave the connection in place.
                if (outcome.request != request || !outcome.finished())
                    return;
                // Cut before the dialog opens, so that a change arriving while it is shown cannot
                // show the notice twice. An empty notice ends the wait silently.
                QObject::disconnect(*once);
                if (!outcome.notice.isEmpty())
                    notify->showMessageDialog(QString(), uiText(outcome.notice));
            });
}

ArticlePointing articlePointing(const GammeFormServices &services,
                                const QList<GammeModeleMetrique> &columns, qint64 elementId,
                                const QString &modelKey, qint64 phase)
{
    ArticlePointing p;
    p.columns = columns;
    p.elementId = elementId;
    p.modelKey = modelKey;
    // The steps are copied into the callback, so first appearances are judged on the form as it
    // was at this call, even if the engine's state changes later. Build a new ArticlePointing for
    // each pointing, as its time is fixed here too.
    p.firstAppearance = [steps = services.engine.state().stepMetrics, modelKey,
                         phase](const QString &columnId) {
        return gamme::isFirstAppearance(steps, modelKey, phase, columnId);
    };
    p.now = QDateTime::currentDateTime();
    return p;
}

} // namespace tarvik
