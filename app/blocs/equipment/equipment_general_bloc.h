#pragma once

// `EquipmentGeneralBloc`: the one equipment whose general data the detail page shows (also an
// article's), loaded from the server or, offline, from the store; its status and image changes
// and the general data the hub pushes for it. `EquipmentGeneralTabBloc`: the detail tab chosen
// last, kept in the store.
//
// An answer only lands on the equipment it belongs to: a status or image answer, or a push,
// that comes after another equipment was loaded leaves the held one alone, and a load that a
// later one overtook publishes nothing.
//
// A general tab follows the hub's pushes for its equipment once the server grants the topic, as
// long as the tab lives; what became of the follow is a field of the state.

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/equipment/equipment.h"
#include "services/granted_follow.h"

#include <QPointer>

#include <optional>

namespace tarvik {

class AuthenticationRepository;
class EquipmentBloc;
class EquipmentBox;
class EquipmentGeneralTabRepository;
class EquipmentRepository;
class FichierRepository;
class HubSubscriber;

// The general data an equipment linked to an article shows: for each of the unit, the unit
// cost, the batch size, the restocking delay and the image, its own value when its link
// configuration holds that key with true, else the article's. Unchanged without an article.
General articleRuled(const General &data, const std::optional<General> &article);

// The follow a general tab asked for last.
struct EquipmentGeneralFollow
{
    qint64 equipmentId = 0;
    // None while the grant is asked.
    std::optional<FollowOutcome> outcome;

    bool following() const { return outcome == FollowOutcome::Following; }
    friend bool operator==(const EquipmentGeneralFollow &, const EquipmentGeneralFollow &)
            = default;
};

struct EquipmentGeneralState
{
    std::optional<Equipment> equipment = Equipment{};
    StatusEnum status = StatusEnum::unknown;
    // None until a tab asks to follow the hub.
    std::optional<EquipmentGeneralFollow> follow = std::nullopt;

    // The given status always; the given equipment, or the current one unless `isForceUpdate`;
    // the follow as it is.
    EquipmentGeneralState copyWith(std::optional<Equipment> newEquipment, StatusEnum newStatus,
                                   bool isForceUpdate = false) const;
    friend bool operator==(const EquipmentGeneralState &, const EquipmentGeneralState &) = default;
};

struct EquipmentGeneralGetEvent
{
    qint64 id = 0;
};

struct EquipmentGeneralUpdateEvent
{
    qint64 id = 0;
    bool isUpdateInitialStatus = false;
    qint64 statusId = 0;
};

struct EquipmentGeneralStateUpdate
{
    General general;
    // The view that received the push: the equipment list takes the change only while it lives.
    QPointer<const QObject> view;
};

// Follows the hub's pushes of the equipment's general data on `topic` while `view` lives; each
// push is read in `context` and taken as an EquipmentGeneralStateUpdate.
struct EquipmentGeneralFollowEvent
{
    qint64 equipmentId = 0;
    QString topic;
    ReadContext context;
    QPointer<const QObject> view;
};

struct EquipmentGeneralUpdateImageEvent
{
    qint64 id = 0;
    std::optional<QString> file; // none removes the image
    std::optional<ValueMap> drawing; // "titre", "mergedFile", "tracks"; required with a file
};

class EquipmentGeneralBloc : public StateHolder<EquipmentGeneralState>
{
public:
    // All must outlive the holder; the hub asks `grants` for the topics it follows.
    EquipmentGeneralBloc(EquipmentRepository &repository, FichierRepository &fichiers,
                         EquipmentBox &box, EquipmentBloc &equipmentBloc,
                         AuthenticationRepository &grants, HubSubscriber &hub);

private:
    QCoro::Task<void> onGet(const EquipmentGeneralGetEvent &event);
    QCoro::Task<void> onUpdateStatus(const EquipmentGeneralUpdateEvent &event);
    QCoro::Task<void> onPush(const EquipmentGeneralStateUpdate &event);
    QCoro::Task<void> onUpdateImage(const EquipmentGeneralUpdateImageEvent &event);
    QCoro::Task<void> onFollow(const EquipmentGeneralFollowEvent &event);

    // The server's answer for equipment `id`: merged into the held equipment when it is that
    // one, else into its stored copy only.
    QCoro::Task<void> takeGeneral(qint64 id, General general, bool takeName);

    EquipmentRepository &m_repository;
    FichierRepository &m_fichiers;
    EquipmentBox &m_box;
    EquipmentBloc &m_equipmentBloc;
    AuthenticationRepository &m_grants;
    HubSubscriber &m_hub;
    quint64 m_loads = 0;
    quint64 m_follows = 0;
};

struct EquipmentGeneralTabState
{
    qint64 selectedTab = 0;
    friend bool operator==(const EquipmentGeneralTabState &, const EquipmentGeneralTabState &)
            = default;
};

struct EquipmentGeneralTabGet
{ };

struct EquipmentGeneralTabUpdate
{
    qint64 tab = 0;
};

class EquipmentGeneralTabBloc : public StateHolder<EquipmentGeneralTabState>
{
public:
    explicit EquipmentGeneralTabBloc(EquipmentGeneralTabRepository &repository);

private:
    QCoro::Task<void> onGet(const EquipmentGeneralTabGet &event);
    QCoro::Task<void> onUpdate(const EquipmentGeneralTabUpdate &event);

    EquipmentGeneralTabRepository &m_repository;
};

} // namespace tarvik
