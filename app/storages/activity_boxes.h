#pragma once

// Box classes of activities, their instances and captures, and equipment readings.

#include "models/activity/activity.h"
#include "models/activity/survey.h"
#include "storages/abstract_box.h"

#include <QSet>

namespace tarvik {

// By activity id.
class ActivityBox final : public AbstractBox<ActivityBox, Activity>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "activity";
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::put;
};

// The capture in progress, alone under a fixed key.
class ActivityCaptureBox final : public SingleRecordBox<ActivityCaptureBox, ActivityCapture>
{
public:
    using SingleRecordBox::SingleRecordBox;
    static constexpr const char *kBoxName = "activityCapture";
    static constexpr const char *kRecordKey = "activityCapture";
    using SingleRecordBox::get;
    using SingleRecordBox::put;
    using SingleRecordBox::removeAll;
};

// The equipment list of an activity, by activity id.
class ActivityEquipmentBox final : public RecordListBox<ActivityEquipmentBox, ActivityEquipment>
{
public:
    using RecordListBox::RecordListBox;
    static constexpr const char *kBoxName = "activityEquipment";
};

// By instance id.
class ActivityInstanceBox final : public AbstractBox<ActivityInstanceBox, ActivityInstance>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "activityInstance";
    using AbstractBox::addAll;
    using AbstractBox::get;
    using AbstractBox::getAll;
    using AbstractBox::put;
    using AbstractBox::putAwaited;
    // Empties the box but for the instances of `kept` (made on the device and not sent yet: the
    // replay still reads them).
    QCoro::Task<void> clearKeeping(QSet<qint64> kept);
};

// The readings of an equipment, by equipment id.
class ActivityPropertyBox final : public RecordListBox<ActivityPropertyBox, Survey>
{
public:
    using RecordListBox::RecordListBox;
    static constexpr const char *kBoxName = "activityProperty";
};

// By reading id.
class SurveyBox final : public AbstractBox<SurveyBox, Survey>
{
public:
    using AbstractBox::AbstractBox;
    static constexpr const char *kBoxName = "survey";
    using AbstractBox::addAll;
    using AbstractBox::getAll;
    using AbstractBox::removeAll;
};

} // namespace tarvik
