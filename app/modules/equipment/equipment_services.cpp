#include "modules/equipment/equipment_services.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_general_bloc.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "blocs/equipment/equipment_log_bloc.h"
#include "blocs/equipment/equipment_record_getters.h"
#include "blocs/equipment/equipment_survey_bloc.h"
#include "blocs/equipment/location_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/setting/setting_bloc.h"
#include "blocs/status/status_cubit.h"
#include "blocs/workflow/workflow_bloc.h"
#include "components/shared/pdf_viewer/pdf_viewer.h"
#include "core/async.h"
#include "core/registry.h"
#include "core/timers.h"
#include "modules/equipment/equipment_view_log.h"
#include "modules/equipment/map_page.h"
#include "platform/geolocation.h"
#include "platform/platform_registry.h"

namespace tarvik {

TARVIK_DEFINE_LOG(lcUiEquipment, ui, equipment)

EquipmentScreenServices EquipmentScreenServices::from(Registry &registry, Navigator &navigator,
                                                      Notify &notify,
                                                      const PlatformRegistry *platform,
                                                      InAppWebViewFactory *webViews,
                                                      QString apiHost)
{
    static EventLoopTimers timers;
    EquipmentScreenServices s{.equipment = registry.get<EquipmentBloc>(),
                              .general = registry.get<EquipmentGeneralBloc>(),
                              .generalTab = registry.get<EquipmentGeneralTabBloc>(),
                              .surveys = registry.get<EquipmentSurveyBloc>(),
                              .logs = registry.get<EquipmentLogBloc>(),
                              .documents = registry.get<EquipmentDocumentBloc>(),
                              .risks = registry.get<EquipmentRiskBloc>(),
                              .locations = registry.get<LocationBloc>(),
                              .records = registry.get<EquipmentRecordTexts>(),
                              .authentication = registry.get<AuthenticationBloc>(),
                              .permissions = registry.get<PermissionBloc>(),
                              .settings = registry.get<SettingBloc>(),
                              .navigator = navigator,
                              .notify = notify,
                              .timers = timers,
                              .statuses = registry.get<StatusCubit>(),
                              .workflows = registry.get<WorkflowBloc>(),
                              .webViews = webViews ? *webViews : noMapWebViews(),
                              .geolocation = platform && platform->get<Geolocation>()
                                      ? *platform->get<Geolocation>()
                                      : noMapGeolocation()};
    s.media = MediaPlatform::from(platform);
    s.apiHost = std::move(apiHost);
    if (platform) {
        // The program's own client fetches the pictures and documents.
        s.fetch = fetchWithApiClient();
        PdfSupport *pdf = s.media.pdf;
        Navigator *nav = &navigator;
        const FetchBytes fetch = s.fetch;
        s.openPdf = [nav, pdf, fetch](QString url, QString title, QWidget *context) {
            startDetached(
                    [](QString url, QString title, QWidget *context,
                       PdfOpenerServices services) -> QCoro::Task<void> {
                        co_await PdfOpener::open(std::move(url), std::move(title), context,
                                                 std::move(services));
                    }(std::move(url), std::move(title), context,
                                                   PdfOpenerServices{.navigator = *nav,
                                                                     .pdf = pdf,
                                                                     .fetch = fetch,
                                                                     .temporaryDir = {},
                                                                     .nowMs = {}}),
                    "equipment document");
        };
    }
    return s;
}

QString equipmentApiHost(const QUrl &apiHost)
{
    QString text = apiHost.toString().trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

EquipmentMapServices EquipmentScreenServices::mapServices() const
{
    std::optional<QString> key;
    if (const std::optional<Authentication> &a = readAuthentication(authentication))
        key = a->googleMapApiKeyWeb;
    return EquipmentMapServices{locations,
                                navigator,
                                MapServices{webViews, key.value_or(QString())},
                                fetch,
                                apiHost,
                                geolocation,
                                getFirstStatusColor(statuses)};
}

} // namespace tarvik
