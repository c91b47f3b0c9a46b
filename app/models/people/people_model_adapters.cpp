/*
 * Registers the record adapters for this group of entities with the codec that is passed in. The
 * function keeps no state, so each codec needs its own call before it handles these types.
 * Adapters such as ServiceAdapter come from the TARVIK_DECLARED_ADAPTER lines in the model
 * headers, which is why those headers are included here.
 */
#include "models/people/people_model_adapters.h"

#include "models/access/authentication.h"
#include "models/access/authorization_schema.h"
#include "models/access/menu_item.h"
#include "models/access/permission.h"
#include "models/access/role.h"
#include "models/messaging/chat.h"
#include "models/messaging/message_collation.h"
#include "models/organisation/provider.h"
#include "models/organisation/service.h"
#include "models/organisation/supplier.h"
#include "models/people/profil.h"
#include "models/people/user.h"
#include "models/personnel/evaluation.h"
#include "models/personnel/formation.h"
#include "models/personnel/habilitation.h"

namespace tarvik {

// The list is written by hand: declaring an adapter in a model header does not add it here, so a
// new entity of this group also needs its own line and its header.
void registerPeopleModelAdapters(TypeCodec &codec)
{
    codec.registerAdapter<MenuItemAdapter>();
    codec.registerAdapter<AuthenticationAdapter>();
    codec.registerAdapter<RoleAdapter>();
    codec.registerAdapter<ServiceAdapter>();
    codec.registerAdapter<PermissionAdapter>();
    codec.registerAdapter<UserAdapter>();
    codec.registerAdapter<ProviderAdapter>();
    codec.registerAdapter<ChatAdapter>();
    codec.registerAdapter<SupplierAdapter>();
    codec.registerAdapter<HabilitationAdapter>();
    codec.registerAdapter<HabilitationDomainAdapter>();
    codec.registerAdapter<ProfilAdapter>();
    codec.registerAdapter<MessageCollationAdapter>();
    codec.registerAdapter<MessageProfilAdapter>();
    codec.registerAdapter<AuthorizationConditionAdapter>();
    codec.registerAdapter<AuthorizationSchemaAdapter>();
    codec.registerAdapter<PersonnelEvaluationAdapter>();
    codec.registerAdapter<VisiteMedicaleAdapter>();
    codec.registerAdapter<QcmPersonalAdapter>();
    codec.registerAdapter<HabilitationPersonalAdapter>();
    codec.registerAdapter<FormationsAdapter>();
    codec.registerAdapter<MedicalExaminationAdapter>();
}

} // namespace tarvik
