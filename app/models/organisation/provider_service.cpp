/*
 * Makes changed copies of a process tab, writes its short JSON form and names the two tab kinds as
 * text. Because equality skips `targetId` and `type`, two equal tabs can still give different
 * JSON.
 */
#include "models/organisation/provider_service.h"

namespace tarvik {

ProviderService ProviderService::copyWith(const Changes &c) const
{
    ProviderService p = *this;
    if (c.id)
        p.id = *c.id;
    if (c.name)
        p.name = *c.name;
    // A present but empty Value counts as a change and replaces the target.
    if (c.targetId)
        p.targetId = *c.targetId;
    if (c.type)
        p.type = *c.type;
    if (c.isService)
        p.isService = *c.isService;
    if (c.isValid)
        p.isValid = *c.isValid;
    return p;
}

ValueMap ProviderService::toJson() const
{
    ValueMap m;
    m.appendUnique("id", id);
    m.appendUnique("targetId", targetId);
    m.appendUnique("type", type);
    return m;
}

QString providerServiceTypeText(ProviderServiceType type)
{
    return type == ProviderServiceType::service ? QStringLiteral("ProviderServiceType.service")
                                                : QStringLiteral("ProviderServiceType.provider");
}

} // namespace tarvik
