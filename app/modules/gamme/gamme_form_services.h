#pragma once

// What the routine views of a process form are handed: the engine they send their events to,
// the routine holders (the article holder also follows the hub for pointed articles), the
// signed-in session, the notices and the company's lists their cells name.

#include "blocs/authentication/authentication_bloc.h"
#include "models/equipment/asset_fields.h"
#include "models/routine/gamme_cells.h"
#include "services/gamme/article_pointing.h"

#include <functional>
#include <memory>

class QToolButton;

namespace tarvik {

class AssocieeGammeBloc;
class EquipmentBloc;
class EquipmentBox;
class GammeArticleBloc;
class GammeBloc;
struct GammeFileServices;
class Navigator;
class Notify;
class ProcessFormulaBloc;
class ProviderBox;
class Registry;
class StatusBox;
class StatusCubit;
class TranslationService;
class UserBox;

// The stored lists the cells name, handed in like the holders' boxes.
struct CellLookupBoxes
{
    const EquipmentBox &equipment;
    const UserBox &users;
    const ProviderBox &providers;
    const StatusBox &statuses;

    static CellLookupBoxes from(Registry &registry);
};

struct GammeFormServices
{
    ProcessFormulaBloc &engine;
    GammeBloc &gammes;
    AssocieeGammeBloc &associated;
    const StateHolder<AuthenticationState> &authentication;
    // Points article rows on the server and follows the articles pointed elsewhere.
    GammeArticleBloc &articles;
    // A host without notices gives a QuietNotify: refusals are only logged and nothing is
    // confirmed, so nothing is pointed.
    Notify &notify;
    // The company's lists, read when a cell is built.
    std::function<gamme::CellLookups()> lookups = {};
    // None where the host has no window: a concerned equipment then offers no detail button.
    Navigator *navigator = nullptr;
    // None: the column searches show the columns' names untranslated.
    const TranslationService *translations = nullptr;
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
// users, contractors and states (the holder's when it has some).
gamme::CellLookups storedCellLookups(const CellLookupBoxes &boxes, const EquipmentBloc *equipment,
                                     const StatusCubit *statuses);

// The small button beside a concerned equipment that opens its detail in the host's window.
QToolButton *equipmentDetailButton(Navigator &navigator, qint64 equipmentId);

// Shows the notice of article pointing `request` once it is answered, even after the view that
// asked has gone: the pointing goes on without it.
void showPointingNotice(GammeFormServices &services, quint64 request);
// What an article pointing of that routine element needs: its columns, its model, which of its
// point columns the steps up to `phase` show first, and now.
ArticlePointing articlePointing(const GammeFormServices &services,
                                const QList<GammeModeleMetrique> &columns, qint64 elementId,
                                const QString &modelKey, qint64 phase);

} // namespace tarvik
