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

#include <QApplication>
#include <QMouseEvent>

#include <cmath>
#include <functional>
#include <numbers>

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

    // Two strokes across the pad, as a hand signs: a wave, then an underline.
    static void draw(QWidget *onPad)
    {
        const QSizeF size = onPad->size();
        const auto send = [onPad](QEvent::Type type, QPointF at, Qt::MouseButton button,
                                  Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, onPad->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(onPad, &event);
        };
        const auto stroke = [&](const std::function<QPointF(double)> &along) {
            send(QEvent::MouseButtonPress, along(0), Qt::LeftButton, Qt::LeftButton);
            for (int i = 1; i <= 24; ++i)
                send(QEvent::MouseMove, along(i / 24.0), Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, along(1), Qt::LeftButton, Qt::NoButton);
        };
        stroke([&](double t) {
            return QPointF(size.width() * (0.15 + 0.7 * t),
                           size.height() * (0.45 + 0.2 * std::sin(t * 4 * std::numbers::pi)));
        });
        stroke([&](double t) {
            return QPointF(size.width() * (0.2 + 0.6 * t), size.height() * 0.75);
        });
    }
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
