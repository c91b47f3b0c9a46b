#pragma once

// `EquipmentSurveyBloc`: the readings of the equipment loaded last, for the readings views. It
// loads them (the stored copy offline), applies value changes, saves every filled reading in
// one request (queued in the box "surveyData" offline), and uploads recorded files and annotated
// photos (queued in "surveyAssets" offline). The one replay sends both queues
// (`addSurveyQueues`): a reading's file first, whose server value then takes the place of what
// the queued saves hold for that reading (the photo's placeholder -9999 among them).

#include "core/state_holder.h"
#include "core/status_enum.h"
#include "models/activity/observation.h"
#include "models/activity/survey.h"
#include "models/equipment/equipment.h"

#include <optional>

namespace tarvik {

class ApiClient;
class AssetRepository;
class EquipmentBox;
class FichierRepository;
class Store;
class SurveyBox;
class SurveyRepository;
namespace offline {
class OfflineReplay;
}

struct EquipmentSurveyState
{
    QList<Survey> data;
    QList<Picture> pictures;
    std::optional<QString> observation;
    StatusEnum status = StatusEnum::unknown;

    friend bool operator==(const EquipmentSurveyState &, const EquipmentSurveyState &) = default;
};

struct SurveyGetByEquipmentEvent
{
    Equipment equipment;
};

struct SurveyChangeEvent
{
    qint64 id = 0;
    Value value;
};

struct SurveyUpdateEvent
{
    Equipment equipment;
};

struct SurveyUploadAssetEvent
{
    qint64 id = 0;
    QString file;
};

struct SurveyUploadDrawingPhotoEvent
{
    QString file;
    ValueMap payload; // "tracks", "titre", "mergedFile"
    Survey reading;
};

struct SurveyDeleteDrawingPhotoEvent
{
    Survey reading;
};

class EquipmentSurveyBloc : public StateHolder<EquipmentSurveyState>
{
public:
    static constexpr const char *kSaveQueueBox = "surveyData";
    static constexpr const char *kAssetQueueBox = "surveyAssets";
    // The value an annotated photo shows until its upload reaches the server; never sent.
    static constexpr qint64 kLocalPhotoValue = -9999;
    // Their places in the replay: after the process work (up to 40), and a reading's file
    // before the saves that name the reading.
    static constexpr int kAssetQueueOrder = 44;
    static constexpr int kSaveQueueOrder = 45;

    // All must outlive the holder.
    EquipmentSurveyBloc(SurveyRepository &surveys, AssetRepository &assets,
                        FichierRepository &fichiers, SurveyBox &box);

    // The save body of the readings for the equipment: {"surveys", "equipmentId"}.
    static ValueMap saveBody(const QList<Survey> &readings, qint64 equipmentId);
    // The readings as a new load or a save leaves them: values dropped unless the equipment
    // shows previous values (photos keep theirs).
    static QList<Survey> resetData(const QList<Survey> &readings, const Equipment &equipment);
    // Grouped by equipment type (none first, then ascending), each group by `idx` (none last).
    static QList<Survey> sortedWithGrouping(QList<Survey> readings);

private:
    QCoro::Task<void> onGet(const SurveyGetByEquipmentEvent &event);
    QCoro::Task<void> onChange(const SurveyChangeEvent &event);
    QCoro::Task<void> onUpdate(const SurveyUpdateEvent &event);
    QCoro::Task<void> onUploadAsset(const SurveyUploadAssetEvent &event);
    QCoro::Task<void> onUploadPhoto(const SurveyUploadDrawingPhotoEvent &event);
    QCoro::Task<void> onDeletePhoto(const SurveyDeleteDrawingPhotoEvent &event);

    void emitWith(QList<Survey> data, StatusEnum status);
    void emitStatus(StatusEnum status);
    void emitReading(const Survey &reading, StatusEnum status);

    SurveyRepository &m_surveys;
    AssetRepository &m_assets;
    FichierRepository &m_fichiers;
    SurveyBox &m_box;
    std::optional<Equipment> m_equipment;
    quint64 m_loads = 0;
};

// Adds the queues "surveyAssets" and "surveyData" of `store` to the replay; they send through
// `api` and name the equipment of `equipment`, which must all outlive it.
void addSurveyQueues(offline::OfflineReplay &replay, ApiClient &api, Store &store,
                     const EquipmentBox &equipment);

} // namespace tarvik
