#pragma once

// The process screen's route (components/routes/route_table.h).

#include <functional>
#include <memory>

namespace tarvik {

class RouteTable;
struct ProcessFormServices;
struct ScreenServices;

// What the composition root hands the process screen beside the services.
struct ProcessRouteWiring
{
    // Connects the form's camera, files and PDFs to the machine's services; nothing when empty.
    std::function<void(ProcessFormServices &form, const ScreenServices &services)> wireMedia = {};
    // Set once every route is in: the table holds the conversation screen, so the chat button
    // shows. False when null.
    std::shared_ptr<const bool> chatRoute = {};
};

// kProcessScreenRoute: an open process (ProcessScreenArguments).
void registerProcessRoutes(RouteTable &table, const ScreenServices &services,
                           ProcessRouteWiring wiring);

} // namespace tarvik
