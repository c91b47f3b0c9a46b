/*
 * Registers the route's builder: it checks the window's services, gathers those of the view and
 * returns the new view inside the signed-in frame.
 */
#include "modules/process_list/process_list_routes.h"

#include "components/routes/route_table.h"
#include "components/shared/pdf_viewer/context_pdf_opener.h"
#include "modules/process_list/process_list_view.h"
#include "platform/pdf_support.h"
#include "platform/platform_registry.h"

namespace tarvik {

void registerProcessListRoutes(RouteTable &table, const ScreenServices &services)
{
    // A board page's processes, inside the signed-in frame.
    table.replace(QStringLiteral("process"), [services](const Value &arguments) -> QWidget * {
        if (!services.registry)
            return screenWithoutRegistry("process");
        if (!services.navigator || !services.notify)
            return screenWithoutWindow("process");
        ProcessViewServices list
                = ProcessViewServices::from(*services.registry, *services.navigator,
                                            *services.notify, services.interfaceLanguage);
        // The opener is made before the view it serves, so both share this holder, which is filled
        // once the view exists. The QPointer inside turns null when the view is destroyed, so the
        // opener never holds a dangling widget.
        auto shown = std::make_shared<QPointer<QWidget>>();
        list.openPdf = contextPdfOpener(
                *services.navigator,
                services.platform ? services.platform->get<PdfSupport>() : nullptr, shown);
        auto *view = new ProcessView(std::move(list), ProcessListArguments::from(arguments));
        *shown = view;
        return services.framed(view);
    });
}

} // namespace tarvik
