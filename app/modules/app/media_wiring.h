#pragma once

// What the screens' media hooks are connected to in the program: the camera page for the
// signature photos, and the pages, media and downloads of the file and PDF elements.

#include <QUrl>

namespace tarvik {

class Navigator;
class Notify;
class PlatformRegistry;
class Registry;
struct ProcessFormServices;

// Connects the form's camera, files and PDFs to the machine's services.
void wireFormMedia(ProcessFormServices &form, Registry &registry, const PlatformRegistry *platform,
                   Navigator &navigator, Notify &notify, const QUrl &apiHost);

} // namespace tarvik
