#pragma once

// The second factor's routes (components/routes/route_table.h).

namespace tarvik {

class RouteTable;
struct ScreenServices;

// "/twoFa", "/twoFaPhone" and "/authLogin", in that order.
void registerTwoFaRoutes(RouteTable &table, const ScreenServices &services);

} // namespace tarvik
