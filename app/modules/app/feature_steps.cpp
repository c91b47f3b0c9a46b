/*
 * Fills one ShellSteps by passing it through one registration function after another, in a fixed
 * order. The root providers call it inside the factory that builds the ShellSteps, so the table is
 * complete before anyone can read it.
 */
#include "modules/app/feature_steps.h"

#include "blocs/activity/activity_capture_steps.h"
#include "blocs/activity/activity_instance_steps.h"
#include "blocs/authorization/authorization_steps.h"
#include "blocs/equipment/equipment_services.h"
#include "blocs/gamme/gamme_services.h"
#include "blocs/organisation/organisation_steps.h"
#include "blocs/process_filter/process_filter_services.h"
#include "blocs/process_form/process_form_catalogs.h"
#include "blocs/process_form/process_formula_calls.h"
#include "blocs/shell/pending_steps.h"
#include "blocs/shell/shell_own_steps.h"

namespace tarvik {

// Only the step table comes in, not the registry, so a step has to look up its state holder when
// it runs.
void registerFeatureSteps(ShellSteps &steps)
{
    // The stand-ins first: a landed feature's step of the same name replaces its stand-in.
    registerPendingFeatureSteps(steps);
    registerShellOwnSteps(steps);
    registerAuthorizationSteps(steps);
    registerProcessEngineSteps(steps);
    registerEquipmentSteps(steps);
    registerFormCatalogSteps(steps);
    registerGammeSteps(steps);
    registerProcessFilterSteps(steps);
    registerOrganisationSteps(steps);
    registerActivityInstanceSteps(steps);
    registerActivityCaptureSteps(steps);
}

} // namespace tarvik
