#pragma once

// What the equipment screens use: the equipment state holders, the session, the window's
// navigator and notices, the timers of the readings' automatic save, and the machine's
// services (web views, camera, files, position); a device without web views or a position
// gets parts that show nothing and say so once.

#include "components/routes/screen_routes.h"
#include "components/shared/media/media_platform.h"
#include "modules/equipment/equipment_map_views.h"
#include "repositories/plan_picture_repository.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tarvik {

class AuthenticationBloc;
class EquipmentBloc;
class EquipmentDocumentBloc;
class EquipmentGeneralBloc;
class EquipmentGeneralTabBloc;
class EquipmentLogBloc;
class EquipmentRecordTexts;
class EquipmentRiskBloc;
class EquipmentSurveyBloc;
class InAppWebViewFactory;
class LocationBloc;
class Navigator;
class NfcReader;
class Notify;
class PdfSupport;
class PermissionBloc;
class PlatformRegistry;
class Registry;
class SettingBloc;
class StatusCubit;
class Timers;
class UserSettingBloc;
class WorkflowBloc;

// Opens a PDF document of `url` titled `title` while `context` lives.
using OpenPdf = std::function<void(QString url, QString title, QWidget *context)>;

struct EquipmentScreenServices
{
    EquipmentBloc &equipment;
    EquipmentGeneralBloc &general;
    EquipmentGeneralTabBloc &generalTab;
    EquipmentSurveyBloc &surveys;
    EquipmentLogBloc &logs;
    EquipmentDocumentBloc &documents;
    EquipmentRiskBloc &risks;
    LocationBloc &locations;
    const EquipmentRecordTexts &records;
    const AuthenticationBloc &authentication;
    const PermissionBloc &permissions;
    const SettingBloc &settings;
    Navigator &navigator;
    Notify &notify;
    Timers &timers;
    // The statuses offered and the incident's workflows.
    const StatusCubit &statuses;
    const WorkflowBloc &workflows;
    // The pin filters of the plans.
    UserSettingBloc &userSettings;
    // The maps, and the device's position on them.
    InAppWebViewFactory &webViews;
    Geolocation &geolocation;
    // The tag readings' reader; none on a device without one.
    NfcReader *nfc = nullptr;
    // Missing ones leave their part out: the camera and the picture files, the pictures, the
    // PDFs.
    MediaPlatform media{};
    QString apiHost{};
    MapFetch fetch{};
    // The plans' pictures: their copies kept on the device serve them offline.
    MapFetch planFetch{};
    OpenPdf openPdf{};
    // What the pin filter offers for people, contractors, suppliers and departments.
    std::function<QList<std::pair<Value, QString>>(const QString &dataType)> filterChoices{};

    static EquipmentScreenServices from(Registry &registry, Navigator &navigator, Notify &notify,
                                        const PlatformRegistry *platform = nullptr,
                                        InAppWebViewFactory *webViews = nullptr,
                                        QString apiHost = {});
    // What a map of the registry or of the location tab is given.
    EquipmentMapServices mapServices() const;
    PlanViewServices planServices() const;
};

// The server's base address as the pictures' paths are put under it: no trailing "/".
QString equipmentApiHost(const QUrl &apiHost);
// Opens a document's PDF through `fetch` on the navigator; a PDF that cannot be had or written
// is said in red on `notify`. The files go to `temporaryDir`, the system's when empty.
OpenPdf equipmentPdfOpener(Navigator &navigator, Notify &notify, PdfSupport *pdf, MapFetch fetch,
                           QString temporaryDir = {});
// Bytes of a file address or server path: the server's through the program's client, which
// carries the session; another host's by a plain download. Throws when they cannot be had.
MapFetch equipmentFetch(QString apiHost);
// The company server's plan pictures through `pictures`, kept for offline; others by `plain`.
MapFetch planPictureFetch(PlanPictureRepository &pictures, MapFetch plain, QString apiHost);

} // namespace tarvik
