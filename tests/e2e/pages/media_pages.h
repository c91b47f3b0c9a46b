// The windows a file or signature element opens: camera, recorder, player, drawing board,
// signature pad, the file page and the document picker.

#pragma once

#include "components/form/pdf_picker.h"
#include "components/shared/audio/audio_player_window.h"
#include "components/shared/audio/recorder_names.h"
#include "components/shared/camera/camera_window.h"
#include "components/shared/custom_paint/drawing_board.h"
#include "components/shared/file_viewer/file_viewer_page.h"
#include "components/signature/signature_dialog.h"
#include "components/signature/signature_pad.h"
#include "modules/process_form/process_form_names.h"
#include "pages/named_widget.h"

namespace tarvik::e2e {

struct CameraPage
{
    static constexpr NamedWidget shutter{kCameraShutterName};
    // The file element's button that opens the camera.
    static constexpr NamedWidget plain{kCameraPlainName};
};

struct RecorderPage
{
    static constexpr NamedWidget record{kRecorderRecordName};
    static constexpr NamedWidget stop{kRecorderStopName};
    // The file element's button that opens the recorder.
    static constexpr NamedWidget open{kAudioOpenName};
};

struct PlayerPage
{
    static constexpr NamedWidget play{kPlayerPlayName};
};

struct DrawingPage
{
    static constexpr NamedWidget surface{kDrawingSurfaceName};
    static constexpr NamedWidget validate{kDrawingValidateName};
};

struct SignaturePage
{
    static constexpr NamedWidget pad{kSignaturePadName};
    static constexpr NamedWidget validate{kSignatureValidateName};
};

struct FilePage
{
    static constexpr NamedWidget close{kFilePageCloseName};
    static constexpr NamedWidget pdf{kFileViewerPdfName};
    static constexpr NamedWidget error{kFileViewerErrorName};
    static constexpr NamedWidget player{kFilePlayerName};
    // A file of the element: its row, its name and its bin.
    static constexpr NamedWidget row{kFileRowName};
    static constexpr NamedWidget fileName{kFileNameName};
    static constexpr NamedWidget remove{kFileDeleteName};
    static constexpr NamedWidget stepPdfRow{kStepPdfRowName};
};

struct DocumentPickerPage
{
    static constexpr NamedWidget row{kDocumentRowName};
    static constexpr NamedWidget open{kPdfOpenName};
};

} // namespace tarvik::e2e
