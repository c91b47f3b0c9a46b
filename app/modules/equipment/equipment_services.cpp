/*
 * Assembles what the equipment screens depend on, and the functions that bring them bytes.
 * `EquipmentScreenServices::from` takes the state holders out of the registry, puts substitutes
 * where the device lacks a part, and chains the fetchers: the plan fetch wraps the general one,
 * and the PDF opener uses the general one. `mapServices` and `planServices` then cut smaller
 * bundles out of that set. Nearly everything is held by reference or pointer, so the registry,
 * navigator and notices must outlive the bundles and the functions made here.
 */
#include "modules/equipment/equipment_services.h"

#include "blocs/authentication/authentication_bloc.h"
#include "blocs/equipment/equipment_bloc.h"
#include "blocs/equipment/equipment_general_bloc.h"
#include "blocs/equipment/equipment_lists_bloc.h"
#include "blocs/equipment/equipment_log_bloc.h"
#include "blocs/equipment/equipment_record_getters.h"
#include "blocs/equipment/equipment_survey_bloc.h"
#include "blocs/equipment/location_bloc.h"
#include "blocs/organisation/provider_bloc.h"
#include "blocs/organisation/service_bloc.h"
#include "blocs/permission/permission_bloc.h"
#include "blocs/process_filter/filter_bloc.h"
#include "blocs/process_form/process_form_catalogs.h"
#include "blocs/setting/setting_bloc.h"
#include "blocs/status/status_cubit.h"
#include "blocs/user/user_bloc.h"
#include "blocs/workflow/workflow_bloc.h"
#include "components/shared/image/image_utils.h"
#include "components/shared/pdf_viewer/pdf_viewer.h"
#include "config/api_client.h"
#include "core/async.h"
#include "core/notify.h"
#include "core/registry.h"
#include "core/timers.h"
#include "core/translation_service.h"
#include "modules/equipment/equipment_view_log.h"
#include "modules/equipment/map_page.h"
#include "platform/geolocation.h"
#include "platform/nfc.h"
#include "platform/platform_registry.h"

#include <QPointer>

namespace tarvik {

namespace {

// What the pin filter offers for a custom text of people, contractors, suppliers or
// departments: the lists their holders hold when the sheet opens.
std::function<QList<std::pair<Value, QString>>(const QString &)>
mapFilterChoices(Registry &registry)
{
    // The registry is captured by reference and asked at each call, so the choices are those held
    // at that moment. When `peek` gives no holder, the list is simply empty.
    return [&registry](const QString &dataType) {
        QList<std::pair<Value, QString>> out;
        if (dataType == u"personal") {
            if (const UserBloc *users = registry.peek<UserBloc>()) {
                // The users come as a list of lists, flattened here into one run of choices.
                for (const QList<User> &company : users->state().companyUsers)
                    for (const User &u : company)
                        out.append({Value(u.id), u.nom + u' ' + u.prenom});
            }
        } else if (dataType == u"company") {
            if (const ProviderBloc *providers = registry.peek<ProviderBloc>())
                for (const Provider &p : providers->state().data)
                    out.append({Value(p.id), p.libelle});
        } else if (dataType == u"supplier") {
            if (const ProcessFormCatalogs *catalogs = registry.peek<ProcessFormCatalogs>())
                for (const Supplier &supplier : getSuppliers(catalogs->state()))
                    out.append({Value(supplier.id), supplier.libelle});
        } else if (dataType == u"service") {
            if (const ServiceBloc *departments = registry.peek<ServiceBloc>())
                for (const Service &d : departments->state().data)
                    out.append({Value(d.id), d.libelle});
        }
        // Any other data type ends here with an empty list.
        return out;
    };
}

} // namespace

TARVIK_DEFINE_LOG(lcUiEquipment, ui, equipment)

namespace {

// Both texts are taken by value: the coroutine keeps its own copies while it is suspended,
// whatever becomes of the caller's.
QCoro::Task<QByteArray> fetchEquipmentFile(QString apiHost, QString address)
{
    // An address that `serverPathOf` places on the company's server goes through the shared
    // client, asking for raw bytes. Any other address falls through to the plain download.
    if (const std::optional<QString> path = serverPathOf(apiHost, address)) {
        RequestOptions options;
        options.responseType = ResponseType::Bytes;
        QCoro::Task<ApiResponse> get = ApiClient::shared().get(*path, {}, options);
        const ApiResponse response = co_await get;
        co_return response.rawBody;
    }
    QCoro::Task<QByteArray> download = plainDownload(address);
    co_return co_await download;
}

// The opener says nothing of a failure: the technician is told here.
QCoro::Task<void> openEquipmentPdf(QString url, QString title, QWidget *context, Notify &notify,
                                   PdfOpenerServices services)
{
    // The widget may be destroyed while the document is being opened. The guarded pointer then
    // turns null and the failure is not announced.
    const QPointer<QWidget> caller(context);
    QCoro::Task<QString> open
            = PdfOpener::open(std::move(url), std::move(title), context, std::move(services));
    const QString written = co_await open;
    // An empty result is how the opener reports failure; otherwise it is the text of what was
    // written.
    if (written.isEmpty() && caller)
        notify.showSnackBar(uiText(u"Le document n'a pas pu être ouvert."), NoticeKind::Error);
}

} // namespace

OpenPdf equipmentPdfOpener(Navigator &navigator, Notify &notify, PdfSupport *pdf, MapFetch fetch,
                           QString temporaryDir)
{
    // Kept as pointers so that the returned function can be copied freely. Both objects must
    // outlive it.
    Navigator *nav = &navigator;
    Notify *notice = &notify;
    return [nav, notice, pdf, fetch = std::move(fetch),
            dir = std::move(temporaryDir)](QString url, QString title, QWidget *context) {
        // Nobody awaits the opening, so it runs detached under this label. `fetch` and `dir` are
        // copied, not moved, because the same function opens many documents.
        startDetached(openEquipmentPdf(std::move(url), std::move(title), context, *notice,
                                       PdfOpenerServices{.navigator = *nav,
                                                         .pdf = pdf,
                                                         .fetch = fetch,
                                                         .temporaryDir = dir,
                                                         .nowMs = {}}),
                      "equipment document");
    };
}

// Chooses per address, with the same server test as `fetchEquipmentFile`. The repository is
// captured by reference and must outlive the returned function.
MapFetch planPictureFetch(PlanPictureRepository &pictures, MapFetch plain, QString apiHost)
{
    return [&pictures, plain = std::move(plain),
            apiHost = std::move(apiHost)](QString address) -> QCoro::Task<QByteArray> {
        if (serverPathOf(apiHost, address))
            return pictures.fetch(std::move(address));
        return plain(std::move(address));
    };
}

MapFetch equipmentFetch(QString apiHost)
{
    // This lambda is not a coroutine itself. It passes a copy of `apiHost` into one, so a download
    // under way does not depend on the lambda still existing.
    return [apiHost = std::move(apiHost)](QString address) {
        return fetchEquipmentFile(apiHost, std::move(address));
    };
}

EquipmentScreenServices EquipmentScreenServices::from(Registry &registry, Navigator &navigator,
                                                      Notify &notify,
                                                      const PlatformRegistry *platform,
                                                      InAppWebViewFactory *webViews,
                                                      QString apiHost)
{
    // One set of timers serves all the screens. It is static because the bundle keeps only a
    // reference, which has to stay valid after this function returns.
    static EventLoopTimers timers;
    // The reference members can only be bound here, at construction, and the designated names must
    // follow the declaration order of the struct. Parts that may be absent are filled in
    // afterwards.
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
                              .userSettings = registry.get<UserSettingBloc>(),
                              .webViews = webViews ? *webViews : noMapWebViews(),
                              .geolocation = platform && platform->get<Geolocation>()
                                      ? *platform->get<Geolocation>()
                                      : noMapGeolocation()};
    s.media = MediaPlatform::from(platform);
    s.apiHost = std::move(apiHost);
    // Without a platform, `fetch`, `planFetch` and `openPdf` stay empty, so a caller must test
    // them before calling. The block relies on `media` and `apiHost` having been set just above.
    if (platform) {
        // The program's own client fetches the pictures and documents of the server.
        s.fetch = equipmentFetch(s.apiHost);
        s.planFetch = planPictureFetch(registry.get<PlanPictureRepository>(), s.fetch, s.apiHost);
        s.openPdf = equipmentPdfOpener(navigator, notify, s.media.pdf, s.fetch);
    }
    s.filterChoices = mapFilterChoices(registry);
    s.nfc = platform ? platform->get<NfcReader>() : nullptr;
    return s;
}

QString equipmentApiHost(const QUrl &apiHost)
{
    // A host text ending in "/api//" comes out ending in "/api", and an empty URL gives an empty
    // text. Paths are joined later with their own "/".
    QString text = apiHost.toString().trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

EquipmentMapServices EquipmentScreenServices::mapServices() const
{
    // The map key and the first status colour are read once, at this call; a bundle already handed
    // out does not follow later changes. Without a session or a key, the key is an empty text.
    std::optional<QString> key;
    if (const std::optional<Authentication> &a = readAuthentication(authentication))
        key = a->googleMapApiKeyWeb;
    // Filled by position, so the order must match the fields of `EquipmentMapServices`. Its
    // `fetch` receives `planFetch`, the one with the offline copies.
    return EquipmentMapServices{locations,
                                navigator,
                                MapServices{webViews, key.value_or(QString()), &timers},
                                planFetch,
                                apiHost,
                                geolocation,
                                getFirstStatusColor(statuses)};
}

PlanViewServices EquipmentScreenServices::planServices() const
{
    // Also filled by position. Here the statuses go as the live holder and not as one colour read
    // in advance, so pins can follow a change.
    return PlanViewServices{locations, equipment, userSettings, statuses, generalTab,   navigator,
                            notify,    settings,  planFetch,    apiHost,  filterChoices};
}

} // namespace tarvik
