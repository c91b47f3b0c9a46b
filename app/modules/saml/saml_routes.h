#pragma once

// The SAML sign-in's route (components/routes/route_table.h).

namespace tarvik {

class RouteTable;
struct ScreenServices;

// "/saml": {"idpPath", "spPath"}.
void registerSamlRoutes(RouteTable &table, const ScreenServices &services);

} // namespace tarvik
