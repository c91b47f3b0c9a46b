#pragma once

// What the routine views of a process form are handed: the engine they send their events to,
// the routine holders, the signed-in session, the notices, the hub for pointed articles and the
// company's lists their cells name.

#include "blocs/authentication/authentication_bloc.h"
#include "models/equipment/asset_fields.h"
#include "models/routine/gamme_cells.h"
#include "platform/subscription.h"
#include "services/gamme/article_pointing.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
#include <memory>

namespace tarvik {

class AssocieeGammeBloc;
class AuthenticationRepository;
class EquipmentBloc;
class EquipmentRepository;
class GammeArticleBloc;
class GammeBloc;
struct GammeFileServices;
class GammeRepository;
class HubSubscriber;
class Navigator;
class Notify;
class ProcessFormulaBloc;
class Registry;
class StatusCubit;
class TranslationService;

struct GammeFormServices
{
    ProcessFormulaBloc &engine;
    GammeBloc &gammes;
    AssocieeGammeBloc &associated;
    const StateHolder<AuthenticationState> &authentication;
    // Points article rows on the server and follows the articles pointed elsewhere.
    GammeArticleBloc &articles;
    // Without one, refusals and confirmations are only logged and nothing is pointed.
    Notify *notify = nullptr;
    // The company's lists, read when a cell is built.
    std::function<gamme::CellLookups()> lookups = {};
    // Pointed articles pushed by the hub go to the equipment holder; without them the element
    // works without those pushes.
    HubSubscriber *hub = nullptr;
    AuthenticationRepository *hubGrants = nullptr;
    EquipmentBloc *equipment = nullptr;
    Navigator *navigator = nullptr;
    const TranslationService *translations = nullptr;
    // How the hub's records are read.
    ReadContext readContext = {};
    // Article rows move stock or book reservations through them; without them article rows
    // are not pointed.
    GammeRepository *gammeRepository = nullptr;
    EquipmentRepository *equipmentRepository = nullptr;
    // The routine's attachments and row pictures; without them those cells show no picture and
    // the comment no files.
    std::shared_ptr<GammeFileServices> files = {};
    // Whether picked pictures are scaled down (the company's setting, read when a picker shows).
    std::function<bool()> resizePictures = {};

    // None when the registry holds no routine holders.
    static std::shared_ptr<GammeFormServices> from(Registry &registry, Notify *notify,
                                                   Navigator *navigator,
                                                   const TranslationService *translations);
};

// The lists of the device's store: equipment (the holder's when it has loaded them), articles,
// users, contractors and states.
gamme::CellLookups storedCellLookups(const EquipmentBloc *equipment, const StatusCubit *statuses);

// Stores a pushed article's general data in its stored record, through the equipment holder.
// False for data that is not a general record of a stored item.
bool applyPointedArticle(GammeFormServices &services, const QByteArray &data);
// Stores the new general data of an article in its stored record, through the equipment holder.
// False for an item the device does not hold.
bool applyArticleGeneral(GammeFormServices &services, const General &general);
// Hands on what a confirmed article pointing brought back: the changed articles to the
// equipment holder, then its notice (a French text, translated here), if any.
void applyArticleOutcome(GammeFormServices &services, const QList<General> &changedArticles,
                         const QString &notice);
// What an article pointing of that routine element needs: its columns, its model, which of its
// point columns the steps up to `phase` show first, and now.
ArticlePointing articlePointing(const GammeFormServices &services,
                                const QList<GammeModeleMetrique> &columns, qint64 elementId,
                                const QString &modelKey, qint64 phase);

// Asks for the topic's grant, then follows it while `owner` lives; empty without a hub, a
// grant or a secret code.
QCoro::Task<Subscription> followPointedArticles(std::shared_ptr<GammeFormServices> services,
                                                qint64 elementId, QPointer<QObject> owner);

} // namespace tarvik
