/*
 * Connects a process form's services to the camera, pickers, viewers and server of the running
 * program. The general file services are built first, because the routine part, where the form has
 * one, borrows their settings and server address.
 */
#include "modules/app/media_wiring.h"

#include "blocs/setting/setting_bloc.h"
#include "components/shared/image/image_utils.h"
#include "components/shared/media/media_platform.h"
#include "core/absent_part.h"
#include "core/async.h"
#include "core/quiet_notify.h"
#include "modules/equipment/installation_view.h"
#include "modules/gamme/gamme_form_services.h"
#include "modules/gamme_files/gamme_file_views.h"
#include "modules/process_form/file_upload_view.h"
#include "modules/process_form/process_form_view.h"
#include "platform/platform_registry.h"
#include "platform/url_launcher.h"

namespace tarvik {

void wireFormMedia(ProcessFormServices &form, Registry &registry, const PlatformRegistry *platform,
                   Navigator &navigator, Notify &notify, const QUrl &apiHost)
{
    const MediaPlatform media = MediaPlatform::from(platform);
    form.takePhoto = cameraPhotoSource(media.camera, navigator);
    form.files = FileElementServices::from(registry, media, navigator, notify, apiHost);
    // Without a platform, or with one that has no launcher, partOr falls back to NoUrlLauncher.
    form.files->launcher = partOr<NoUrlLauncher>(platform ? platform->get<UrlLauncher>() : nullptr);
    // The file elements that ask for it offer an equipment's documents.
    form.files->equipmentDocuments = EquipmentDocumentSource::from(registry);
    // Addresses are compared, not contents: only a form still on the shared quiet placeholder
    // takes this notifier, and one set earlier stays.
    if (&form.notify.get() == &absentPart<QuietNotify>())
        form.notify = notify;
    if (GammeFormServices *gamme = form.parts.find<GammeFormServices>()) {
        // A routine's concerned equipment opens the equipment's detail.
        gamme->navigator = &navigator;
        // The routine's pictures and attachments use the same pickers, viewers and server.
        gamme->files = std::make_shared<GammeFileServices>(GammeFileServices{
                form.engine, navigator, notify, media.files, media.pdf,
                [](QString path) -> QCoro::Task<QString> { co_return resizeImage(path); }, false,
                form.files->apiHost()});
        const SettingBloc *settings = form.files->settings;
        // The setting is read at each call, so a change applies without wiring the form again;
        // with no settings holder the answer is false.
        gamme->resizePictures = [settings] {
            return settings && selectCheckImageSizeLimitEnabled(*settings);
        };
    }
}

} // namespace tarvik
