#pragma once

// The readings of one equipment: the readings tab of the detail, the readings block of a
// process form's equipment record, and the list of inputs both show: the shared reading input of
// each type, or its value as read-only text for a type without one. Both outer views save on
// their own, 2,500 ms after the last change; a change still waiting when the view goes is saved
// then, so leaving quickly loses nothing.

#include "models/activity/survey.h"
#include "models/equipment/equipment.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tarvik {

class BaseInput;
class EquipmentSurveyBloc;
class Notify;
struct SurveyDeviceServices;
struct SurveyMediaServices;
class Progress;
class Timers;
struct EquipmentScreenServices;

// Runs `save` one delay after the last restart; a pending save runs at flush and when the
// timer goes.
class SurveySaveTimer
{
public:
    static constexpr int kDelayMs = 2500;

    SurveySaveTimer(Timers &timers, std::function<void()> save, int delayMs = kDelayMs);
    ~SurveySaveTimer();
    SurveySaveTimer(const SurveySaveTimer &) = delete;
    SurveySaveTimer &operator=(const SurveySaveTimer &) = delete;

    void restart();
    void flush();
    bool isPending() const;

private:
    struct Shared
    {
        quint64 generation = 0;
        bool pending = false;
        std::function<void()> save;
    };
    Timers &m_timers;
    int m_delayMs;
    std::shared_ptr<Shared> m_shared;
};

// What a photo reading of the readings tab opens and uploads through.
std::shared_ptr<const SurveyMediaServices> surveyMediaOf(const EquipmentScreenServices &services);
// The scan page, position, NFC reader and states the code, tag, position and state readings use.
std::shared_ptr<const SurveyDeviceServices>
surveyDevicesOf(const EquipmentScreenServices &services);

// Whether a reading of that type has an input (10, 16, 17 and unknown types take no room).
bool hasSurveyInput(qint64 type);
// The text an input shows for a reading's value.
QString surveyValueText(const Value &value);

// The reading inputs of the state holder's readings whose type is listed (all of them with
// `allTypes`), in the holder's order. A change is sent to the holder; a filled value also
// calls `onChange`, which restarts the owner's save timer. A photo is uploaded and removed
// through the holder; without `media` a photo reading shows as text.
class EquipmentSurveyContentView final : public QWidget
{
    Q_OBJECT
public:
    EquipmentSurveyContentView(EquipmentSurveyBloc &surveys, QList<qint64> types, bool allTypes,
                               bool readOnly, std::function<void()> onChange,
                               std::shared_ptr<const SurveyMediaServices> media = {},
                               std::shared_ptr<const SurveyDeviceServices> devices = {},
                               QWidget *parent = nullptr);
    ~EquipmentSurveyContentView() override;

    // The text field of a reading (the typed values' and the read-only text's), null when its
    // view has none.
    BaseInput *inputOf(qint64 readingId) const;
    // The view shown for a reading, null when none is.
    QWidget *viewOf(qint64 readingId) const { return m_rows.value(readingId); }
    // Whether the reading shows in the plain field of a type without a shared input.
    bool showsAsText(qint64 readingId) const;
    QList<qint64> shownReadings() const { return m_order; }
    bool showsEmpty() const;

private:
    void rebuild();
    bool listed(const Survey &reading) const;
    QWidget *makeInput(const Survey &reading);
    QWidget *makeSurveyView(const Survey &reading);
    QWidget *makeText(const Survey &reading);
    // Brings a kept view to the holder's reading: false when it must be made again.
    bool follow(qint64 readingId, QWidget *row, const Survey &reading);
    void report(qint64 readingId, const Value &value);

    EquipmentSurveyBloc &m_surveys;
    QList<qint64> m_types;
    bool m_allTypes;
    bool m_readOnly;
    std::function<void()> m_onChange;
    std::shared_ptr<const SurveyMediaServices> m_media;
    std::shared_ptr<const SurveyDeviceServices> m_devices;
    QVBoxLayout *m_column;
    QLabel *m_empty;
    QHash<qint64, QWidget *> m_rows;
    QHash<qint64, BaseInput *> m_inputs;
    // What each shared input shows: the value it was made with or reported last.
    QHash<qint64, Value> m_shown;
    QList<qint64> m_order;
    bool m_closing = false;
};

// The readings tab: loads the readings of the equipment, shows them, saves them, and reports
// "Créé avec succès." at each save that reached its end. Read-only, it shows them unchangeable.
class EquipmentSurveyView final : public QWidget
{
    Q_OBJECT
public:
    EquipmentSurveyView(EquipmentSurveyBloc &surveys, Notify &notify, Timers &timers,
                        Equipment equipment, bool readOnly, QWidget *footer = nullptr,
                        std::shared_ptr<const SurveyMediaServices> media = {},
                        std::shared_ptr<const SurveyDeviceServices> devices = {},
                        QWidget *parent = nullptr);
    ~EquipmentSurveyView() override;

    EquipmentSurveyContentView *content() const { return m_content; }
    bool isLoading() const;
    SurveySaveTimer &saveTimer() { return m_timer; }

private:
    void rebuild();

    EquipmentSurveyBloc &m_surveys;
    Notify &m_notify;
    Equipment m_equipment;
    bool m_readOnly;
    std::shared_ptr<const SurveyMediaServices> m_media;
    std::shared_ptr<const SurveyDeviceServices> m_devices;
    SurveySaveTimer m_timer;
    QVBoxLayout *m_column;
    QPointer<EquipmentSurveyContentView> m_content;
    QWidget *m_progress;
};

// The readings block of a process form's equipment record: the readings the holder holds now,
// of the listed types, under a title.
class EquipmentSurveyRecord final : public QWidget
{
    Q_OBJECT
public:
    EquipmentSurveyRecord(EquipmentSurveyBloc &surveys, Timers &timers, Equipment equipment,
                          QList<qint64> types, QString title, bool readOnly,
                          QWidget *parent = nullptr);
    ~EquipmentSurveyRecord() override;

    EquipmentSurveyContentView *content() const { return m_content; }
    SurveySaveTimer &saveTimer() { return m_timer; }

private:
    void rebuild();

    EquipmentSurveyBloc &m_surveys;
    Equipment m_equipment;
    QList<qint64> m_types;
    QString m_title;
    bool m_readOnly;
    SurveySaveTimer m_timer;
    QVBoxLayout *m_column;
    QPointer<EquipmentSurveyContentView> m_content;
    QWidget *m_progress;
};

} // namespace tarvik
