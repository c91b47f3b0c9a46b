/*
 * Holds the equipment shown in the general tab with its status and topic follow, and separately
 * the selected tab. Loads, status changes and picture changes ask the server, then write the box
 * and the state. Pushed data arrives through the follow's callback as an event that updates the
 * state and, while the view exists, the equipment list. The counters m_loads and m_follows tell a
 * handler resuming after an await that a newer one has started and owns the state.
 */
#include "blocs/equipment/equipment_general_bloc.h"

#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_failures.h"
#include "blocs/equipment/equipment_log.h"
#include "repositories/equipment_repository.h"
#include "repositories/fichier_repository.h"
#include "storages/asset_boxes.h"
#include "storages/equipment_general_tab_repository.h"

#include <memory>
#include <stdexcept>

namespace tarvik {

namespace {

EquipmentGeneralTabState tabStateOf(const EquipmentGeneralTab &tab)
{
    // With no stored choice the first tab, index 0, is selected.
    return {tab.selectedTab.value_or(0)};
}

// Whether pushed general data belongs to the equipment.
bool belongsTo(const General &general, const Equipment &equipment)
{
    // An equipment id in the pushed data decides alone. Without one the ids of the two general
    // records are compared, and an equipment that has no general data does not match.
    if (general.equipmentId)
        return *general.equipmentId == equipment.id;
    return equipment.general && equipment.general->id == general.id;
}

Equipment withGeneral(const Equipment &equipment, General general, bool takeName)
{
    Equipment copy = equipment;
    // The name has to be read before `general` is moved into the copy below.
    if (takeName && general.nom)
        copy.name = *general.nom;
    copy.general = std::move(general);
    return copy;
}

} // namespace

EquipmentGeneralState EquipmentGeneralState::copyWith(std::optional<Equipment> newEquipment,
                                                      StatusEnum newStatus,
                                                      bool isForceUpdate) const
{
    EquipmentGeneralState s;
    s.follow = follow;
    s.status = newStatus;
    // An empty newEquipment means "keep the shown one" unless forced, when it clears it. So onGet
    // empties the tab while loading, and onUpdateStatus leaves the equipment visible.
    s.equipment = isForceUpdate || newEquipment ? std::move(newEquipment) : equipment;
    return s;
}

General articleRuled(const General &data, const std::optional<General> &article)
{
    if (!article)
        return data;
    const auto own = [&data](const char *key) {
        // A field is the equipment's own only where linkConfig holds the boolean true under its
        // key. A missing key, another type or a linkConfig that is no map all give the article's
        // value.
        return data.linkConfig.isMap() && data.linkConfig[key].isBool()
                && data.linkConfig[key].toBool();
    };
    General shown = data;
    // If linkConfig sets only unitCost to true, the equipment's cost stays and unit, batch size,
    // approval time and picture come from the article, even where the article's are empty.
    if (!own("unite"))
        shown.unit = article->unit;
    if (!own("unitCost"))
        shown.unitCost = article->unitCost;
    if (!own("tailleLots"))
        shown.batchSize = article->batchSize;
    if (!own("delaisReappro"))
        shown.approvalTime = article->approvalTime;
    // One key rules both picture fields, so they come from the same record.
    if (!own("imageContent")) {
        shown.imageUrl = article->imageUrl;
        shown.image = article->image;
    }
    return shown;
}

EquipmentGeneralBloc::EquipmentGeneralBloc(EquipmentRepository &repository,
                                           FichierRepository &fichiers, EquipmentBox &box,
                                           EquipmentBloc &equipmentBloc,
                                           AuthenticationRepository &grants, HubSubscriber &hub)
    : m_repository(repository), m_fichiers(fichiers), m_box(box), m_equipmentBloc(equipmentBloc),
      m_grants(grants), m_hub(hub)
{
    setPublicationLog(lcLogicEquipment(), "EquipmentGeneralBloc");
    on<EquipmentGeneralGetEvent>(&EquipmentGeneralBloc::onGet);
    on<EquipmentGeneralUpdateEvent>(&EquipmentGeneralBloc::onUpdateStatus);
    on<EquipmentGeneralStateUpdate>(&EquipmentGeneralBloc::onPush);
    on<EquipmentGeneralUpdateImageEvent>(&EquipmentGeneralBloc::onUpdateImage);
    on<EquipmentGeneralFollowEvent>(&EquipmentGeneralBloc::onFollow);
}

QCoro::Task<void> EquipmentGeneralBloc::onGet(const EquipmentGeneralGetEvent &event)
{
    // This load's number, compared with m_loads after the await. If load 2 starts while 1 waits,
    // the answer to 1 no longer matches and does not touch the state.
    const quint64 load = ++m_loads;
    emitState(state().copyWith(std::nullopt, StatusEnum::loading, true));
    std::exception_ptr failure;
    try {
        const Equipment equipment = co_await m_repository.getEquipmentById(event.id);
        // Stored even when a later load has begun: the answer is still valid for its own id, and
        // only the state is withheld.
        m_box.put(MapKey(equipment.id), equipment);
        if (load == m_loads)
            emitState(state().copyWith(equipment, StatusEnum::success));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A later load owns the state now.
    if (load != m_loads)
        co_return;
    if (classifyFailure(failure) == EquipmentFailure::offline) {
        // Forced, so an equipment that is not stored gives an empty tab with success, not the one
        // held before.
        emitState(state().copyWith(m_box.get(MapKey(event.id)), StatusEnum::success, true));
        co_return;
    }
    logFailure("Loading an equipment's general data", failure);
    emitState(state().copyWith(std::nullopt, StatusEnum::error, true));
}

QCoro::Task<void> EquipmentGeneralBloc::takeGeneral(qint64 id, General general, bool takeName)
{
    const std::optional<Equipment> &held = state().equipment;
    if (held && held->id == id) {
        // `held` refers into the state, which may be replaced during the await below, so the copy
        // is completed first.
        const Equipment copy = withGeneral(*held, std::move(general), takeName);
        // The held copy's queue may be older than the stored one: the box keeps its own.
        co_await m_box.putAwaited(MapKey(id), copy);
        emitState(state().copyWith(copy, StatusEnum::success));
        co_return;
    }
    // Another equipment is on screen: the answer goes to the stored copy of its own.
    if (const std::optional<Equipment> stored = m_box.get(MapKey(id)))
        co_await m_box.putAwaited(MapKey(id), withGeneral(*stored, std::move(general), takeName));
    // Leaves the shown equipment alone and only ends the loading status.
    emitState(state().copyWith(std::nullopt, StatusEnum::success));
}

QCoro::Task<void> EquipmentGeneralBloc::onUpdateStatus(const EquipmentGeneralUpdateEvent &event)
{
    emitState(state().copyWith(std::nullopt, StatusEnum::loading));
    try {
        ValueMap change;
        change.insert(MapKey(QStringLiteral("equipmentId")), Value(event.id));
        change.insert(MapKey(QStringLiteral("isUpdateInitialStatus")),
                      Value(event.isUpdateInitialStatus));
        change.insert(MapKey(QStringLiteral("statusId")), Value(event.statusId));
        const General answer = co_await m_repository.updateEquipmentStatus(std::move(change));
        // A status answer may also rename the equipment; a picture answer, handled in
        // onUpdateImage, leaves the name as it is.
        co_await takeGeneral(event.id, answer, true);
    } catch (...) {
        logFailure("Changing an equipment's status", std::current_exception());
        emitState(state().copyWith(std::nullopt, StatusEnum::error));
    }
}

QCoro::Task<void> EquipmentGeneralBloc::onPush(const EquipmentGeneralStateUpdate &event)
{
    emitState(state().copyWith(std::nullopt, StatusEnum::loading));
    // Taken after the loading state is emitted, since that replaces the state this reference
    // points into.
    const std::optional<Equipment> &held = state().equipment;
    if (!held || !belongsTo(event.general, *held)) {
        // Data for another equipment is dropped, but the loading status set above still has to
        // end.
        emitState(state().copyWith(std::nullopt, StatusEnum::success));
        co_return;
    }
    const Equipment copy = withGeneral(*held, event.general, false);
    // The list has its own holder, which stores the copy and shows it when it handles this event.
    if (event.view)
        m_equipmentBloc.add(EquipmentSyncGammeEvent{copy});
    emitState(state().copyWith(copy, StatusEnum::success));
}

QCoro::Task<void> EquipmentGeneralBloc::onUpdateImage(const EquipmentGeneralUpdateImageEvent &event)
{
    emitState(state().copyWith(std::nullopt, StatusEnum::loading));
    try {
        ValueMap fields;
        fields.insert(MapKey(QStringLiteral("equipmentId")), Value(event.id));
        // Without a file nothing is uploaded and the request carries the equipment's id with no
        // path.
        if (event.file) {
            // Thrown before the upload starts, and caught below, where the loading status becomes
            // an error.
            if (!event.drawing)
                throw std::invalid_argument("an equipment picture needs its drawing data");
            const Value upload
                    = co_await m_fichiers.uploadAssetFichier(*event.file, *event.drawing);
            const Value path = upload.isMap() ? upload["short_path"] : Value();
            fields.insert(MapKey(QStringLiteral("path")), path);
        }
        const General answer = co_await m_repository.updateEquipmentImage(std::move(fields));
        co_await takeGeneral(event.id, answer, false);
    } catch (...) {
        logFailure("Changing an equipment's picture", std::current_exception());
        emitState(state().copyWith(std::nullopt, StatusEnum::error));
    }
}

QCoro::Task<void> EquipmentGeneralBloc::onFollow(const EquipmentGeneralFollowEvent &event)
{
    // Numbers this follow as m_loads numbers loads, so that only the latest one reports its
    // outcome.
    const quint64 asked = ++m_follows;
    // The pointer turns null when the view is destroyed, which can happen during the await below.
    const QPointer<const QObject> view = event.view;
    // The callback runs long after this handler has ended, so it captures copies and not the
    // event.
    const ReadContext context = event.context;
    EquipmentGeneralState asking = state();
    // An outcome left empty marks the follow as still being asked for.
    asking.follow = EquipmentGeneralFollow{event.equipmentId, std::nullopt};
    emitState(std::move(asking));
    PushedJson onJson = [this, view, context](const ValueMap &message) {
        add(EquipmentGeneralStateUpdate{General::fromJson(message, context), view});
    };
    QCoro::Task<GrantedFollow> granting
            = followGrantedTopic(m_hub, m_grants, TopicGrant::named({event.topic}),
                                 std::move(onJson), view, QStringLiteral("equipment topic"));
    GrantedFollow follow = co_await granting;
    // Without the grant the tab shows what it loaded, unpushed.
    if (follow.following() && !view) {
        // The view's destroyed signal has already fired, so the connection made below could not
        // end this subscription; it is cancelled here.
        follow.subscription.cancel();
        follow.outcome = FollowOutcome::OwnerGone;
    }
    if (follow.following()) {
        // The view's end ends the follow: the connection holds the subscription.
        auto kept = std::make_shared<Subscription>(std::move(follow.subscription));
        // The lambda holds the subscription through the shared pointer. With `this` as context Qt
        // also drops the connection, and that hold, if the holder is destroyed before the view.
        connect(view.data(), &QObject::destroyed, this, [kept] { kept->cancel(); });
    }
    // A later follow owns the field.
    if (asked != m_follows || !state().follow)
        co_return;
    // Copied afresh and not from the state emitted before the await, because a load may have
    // changed the equipment since.
    EquipmentGeneralState done = state();
    done.follow->outcome = follow.outcome;
    emitState(std::move(done));
}

EquipmentGeneralTabBloc::EquipmentGeneralTabBloc(EquipmentGeneralTabRepository &repository)
    : StateHolder(tabStateOf(repository.get())), m_repository(repository)
{
    setPublicationLog(lcLogicEquipment(), "EquipmentGeneralTabBloc");
    on<EquipmentGeneralTabGet>(&EquipmentGeneralTabBloc::onGet);
    // Saves run one after another, so the choice made last is also the one stored last.
    on<EquipmentGeneralTabUpdate>(&EquipmentGeneralTabBloc::onUpdate, Processing::Sequential);
}

QCoro::Task<void> EquipmentGeneralTabBloc::onGet(const EquipmentGeneralTabGet &)
{
    emitState(tabStateOf(m_repository.get()));
    co_return;
}

QCoro::Task<void> EquipmentGeneralTabBloc::onUpdate(const EquipmentGeneralTabUpdate &event)
{
    try {
        co_await m_repository.save(EquipmentGeneralTab{event.tab});
    } catch (...) {
        // The choice still holds for this run.
        logFailure("Storing the selected equipment tab", std::current_exception());
    }
    emitState({event.tab});
}

} // namespace tarvik
