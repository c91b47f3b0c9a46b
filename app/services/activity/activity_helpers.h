#pragma once

// Activity runs pushed by the hub: {"instances": [...], "activites": {"<activity id>": {...}}}.

#include "models/activity/activity.h"

namespace tarvik {

class ActivityBox;

struct PushedActivityInstances
{
    // In payload order, each with the equipment ids of its activity when the payload has it.
    QList<ActivityInstance> instances;
    // The activities the payload carries for those runs, with the readings of their equipment.
    QList<Activity> activities;
};

// Reads the payload and changes nothing; throws JsonTypeError or AnswerShapeError for a run, an
// activity or a reading of the wrong shape.
// The readings' file addresses are made with `context`.
PushedActivityInstances readPushedActivityInstances(const Value &payload,
                                                    const ReadContext &context);

// `getActivityInstances`: the runs of the payload; the activities it carries are stored in the
// box "activity" (each replacing the one of its id). Nothing is stored when the payload cannot
// be read whole.
QList<ActivityInstance> getActivityInstances(ActivityBox &activities, const Value &payload,
                                             const ReadContext &context);

} // namespace tarvik
