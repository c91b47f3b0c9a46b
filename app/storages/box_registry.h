#pragma once

// The box classes served by the registry, like the repositories: a holder gets its box classes
// handed in by its factory, `r.get<EquipmentBox>()`, each made over the store given here, so that a
// test fills a registry over its own store and no global is swapped.

#include "storages/access_boxes.h"
#include "storages/activity_boxes.h"
#include "storages/asset_boxes.h"
#include "storages/messaging_boxes.h"
#include "storages/organisation_boxes.h"
#include "storages/personnel_boxes.h"
#include "storages/process_boxes.h"
#include "storages/routine_boxes.h"
#include "storages/setting_box.h"

namespace tarvik {

class Registry;
class Store;

template<class... Boxes>
struct BoxClassList
{ };

// Every box class of the store.
using AllBoxClasses = BoxClassList<
        // access
        AuthenticationBox, AuthorizationSchemaBox, MenuItemBox, PermissionBox, UserBox,
        // activities
        ActivityBox, ActivityCaptureBox, ActivityEquipmentBox, ActivityInstanceBox,
        ActivityPropertyBox, SurveyBox,
        // assets
        EquipmentBox, DocumentBox, CategoryBox, LogBox, LocationBox, LocationPinBox, ImageBox,
        RiskBox, RiskProcessBox, ModeOperatoireBox, ArticleFamilyBox, AssociatedBox, SaisieBox,
        StockBox,
        // messaging
        ChatBox, ChatMessageBox, EmailSuggestionBox, MessageCollationBox, MessageCollationDataBox,
        MessageProfilBox,
        // organisation
        ProviderBox, ServiceBox, SupplierBox,
        // personnel
        ProfilBox, HabilitationBox, HabilitationDomainBox, FormationsBox, HabilitationPersonalBox,
        PersonnelEvaluationBox, QcmPersonalBox, VisiteMedicaleBox, MedicalExaminationBox,
        // processes
        ProcessBox, PageBox, WorkflowBox, StatusBox, DataBox, DataQueryBox,
        // routines
        GammeMetricBox, GammeModeleBox, GammeTypeBox,
        // settings
        SettingBox>;

// Provides every box class in `registry`, each made over `store` at its first lookup; the store
// must outlive the registry.
void provideBoxes(Registry &registry, Store &store);

} // namespace tarvik
