#pragma once

// What the screens read of the activity capture: the selectors over its holder's state (the
// capture views read the state only through them) and what the process screens read beside it.

#include "blocs/activity/activity_capture_bloc.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace tarvik {

struct ProcessFormulaState;

// The kinds of display condition: one governs a reading, the other an equipment.
inline constexpr const char *kSurveyCondition = "survey";
inline constexpr const char *kElementCondition = "element";

const QList<Survey> &selectSurveys(const ActivityCaptureState &state);
// The conditions of the capture in hand of one kind; none without a capture.
QList<ActivityCondition> selectConditions(const ActivityCaptureState &state, const QString &type);
// The readings the list form shows: those not hidden (follow-up readings not called for stay
// out), less the targets of reading conditions whose source does not hold the condition's text.
QList<Survey> selectSurveysByConditions(const ActivityCaptureState &state);
// The equipments the tree shows: those no hidden equipment condition targets. The conditions
// are judged against the readings, so a tree watches this and the readings both.
QList<Equipment> selectEquipmentsByConditions(const ActivityCaptureState &state);
bool isGraphical(const ActivityCaptureState &state);
const std::optional<Graphical> &selectGraphical(const ActivityCaptureState &state);
std::optional<QByteArray> selectGraphicalImage(const ActivityCaptureState &state);
// Reading id to value kept for a process; empty when none is kept.
ValueMap selectSurveyValues(const ActivityCaptureState &state, qint64 processId);
const QList<ValueMap> &selectCaptureObjectValues(const ActivityCaptureState &state);

// The capture progress shows over a reading step: `defaultValue`, unless the open process links
// an equipment to its readings ("equipment_picker" and "gamme_de_releves" elements) and either
// is still empty or several equipments are chosen, so that no single capture is in hand.
bool isShowReleves(const ProcessFormulaState &state, bool defaultValue);

} // namespace tarvik
