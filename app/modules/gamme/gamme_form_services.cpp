#include "modules/gamme/gamme_form_services.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/gamme/gamme_article_bloc.h"
#include "blocs/gamme/gamme_bloc.h"
#include "blocs/process_form/process_formula_bloc.h"
#include "blocs/status/status_cubit.h"
#include "core/json.h"
#include "core/log.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "repositories/authentication_repository.h"
#include "repositories/equipment_repository.h"
#include "repositories/gamme_repository.h"
#include "services/hub_subscriber.h"
#include "storages/access_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/process_boxes.h"

namespace tarvik {

gamme::CellLookups storedCellLookups(const EquipmentBloc *equipment, const StatusCubit *statuses)
{
    gamme::CellLookups l;
    for (const Equipment &e : EquipmentBox::instance().getAll().values()) {
        // Articles are equipment records of a kind.
        if (e.type)
            l.articles.append(e);
        else if (!equipment || equipment->state().data.isEmpty())
            l.equipment.append(e);
    }
    if (equipment && !equipment->state().data.isEmpty())
        l.equipment = equipment->state().data;
    l.users = UserBox::instance().getAll().values();
    l.providers = ProviderBox::instance().getAll().values();
    l.statuses = statuses && !getStatus(*statuses).isEmpty()
            ? getStatus(*statuses)
            : StatusBox::instance().getAll().values();
    return l;
}

std::shared_ptr<GammeFormServices> GammeFormServices::from(Registry &registry, Notify *notify,
                                                           Navigator *navigator,
                                                           const TranslationService *translations)
{
    try {
        EquipmentBloc *equipment = registry.peek<EquipmentBloc>();
        const StatusCubit *statuses = registry.peek<StatusCubit>();
        auto services = std::make_shared<GammeFormServices>(GammeFormServices{
                registry.get<ProcessFormulaBloc>(), registry.get<GammeBloc>(),
                registry.get<AssocieeGammeBloc>(), registry.get<AuthenticationBloc>(),
                registry.get<GammeArticleBloc>(), notify,
                [equipment, statuses] { return storedCellLookups(equipment, statuses); },
                registry.peek<HubSubscriber>(), registry.peek<AuthenticationRepository>(),
                equipment, navigator, translations});
        if (EquipmentRepository *repository = registry.peek<EquipmentRepository>()) {
            services->readContext = repository->readContext();
            services->equipmentRepository = repository;
        }
        services->gammeRepository = registry.peek<GammeRepository>();
        return services;
    } catch (const RegistryError &e) {
        qCWarning(lcUi) << "No routine holders for the process form:" << e.what();
        return nullptr;
    }
}

bool applyPointedArticle(GammeFormServices &services, const QByteArray &data)
{
    if (!services.equipment)
        return false;
    try {
        const Value json = parseJson(data);
        if (!json.isMap())
            return false;
        return applyArticleGeneral(services, General::fromJson(json.toMap(), services.readContext));
    } catch (const std::exception &e) {
        qCInfo(lcHub) << "A pointed article message was dropped:" << e.what();
        return false;
    }
}

bool applyArticleGeneral(GammeFormServices &services, const General &general)
{
    if (!services.equipment || !general.equipmentId)
        return false;
    const std::optional<Equipment> stored
            = EquipmentBox::instance().get(MapKey(*general.equipmentId));
    if (!stored)
        return false;
    Equipment::Changes changes;
    changes.general = general;
    services.equipment->add(EquipmentSyncGammeEvent{stored->copyWith(changes)});
    return true;
}

void applyArticleOutcome(GammeFormServices &services, const QList<General> &changedArticles,
                         const QString &notice)
{
    for (const General &general : changedArticles)
        applyArticleGeneral(services, general);
    if (notice.isEmpty())
        return;
    if (services.notify)
        services.notify->showMessageDialog(QString(), uiText(notice));
    else
        qCInfo(lcUi) << "Article pointing:" << notice;
}

ArticlePointing articlePointing(const GammeFormServices &services,
                                const QList<GammeModeleMetrique> &columns, qint64 elementId,
                                const QString &modelKey, qint64 phase)
{
    ArticlePointing p;
    p.columns = columns;
    p.elementId = elementId;
    p.modelKey = modelKey;
    p.firstAppearance = [steps = services.engine.state().stepMetrics, modelKey,
                         phase](const QString &columnId) {
        return gamme::isFirstAppearance(steps, modelKey, phase, columnId);
    };
    p.now = QDateTime::currentDateTime();
    return p;
}

QCoro::Task<Subscription> followPointedArticles(std::shared_ptr<GammeFormServices> services,
                                                qint64 elementId, QPointer<QObject> owner)
{
    if (!services || !services->hub || !services->hubGrants)
        co_return Subscription();
    const std::optional<Authentication> &user = services->authentication.state().authentication;
    const std::optional<QString> secret = user ? user->companySecretCode : std::nullopt;
    if (!secret || secret->isEmpty())
        co_return Subscription();
    const QString topic = pointedArticlesTopic(*secret, elementId);
    try {
        ValueMap query;
        query.insert("topics", ValueList{Value(topic)});
        co_await services->hubGrants->getMecureToken(std::move(query));
    } catch (const std::exception &e) {
        qCInfo(lcHub) << "Pointed articles not granted:" << e.what();
        co_return Subscription();
    }
    if (!owner)
        co_return Subscription();
    std::weak_ptr<GammeFormServices> weak = services;
    Subscription subscription
            = services->hub->subscribe(QStringList{topic}, [weak, owner](const QByteArray &data) {
                  const std::shared_ptr<GammeFormServices> s = weak.lock();
                  if (s && owner)
                      applyPointedArticle(*s, data);
              });
    co_return subscription;
}

} // namespace tarvik
