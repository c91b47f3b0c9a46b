#pragma once

// The modal dialog a signature is drawn in, with an optional photo and commitment box, and the
// bottom bar and button the step signature dialog shares with it.

#include "core/value.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

inline constexpr const char *kSignatureValidateName = "signatureValidate";

class LinesLabel;
class SignaturePad;
class SignaturePadController;
class TileMark;

// Takes a photo over `parent` and calls `done` with the picture file's path; `done` is not
// called when the user gives up.
using PhotoSource = std::function<void(QWidget *parent, std::function<void(const QString &)> done)>;

// What a signature dialog needs of the screen that opens it.
struct SignatureDialogContext
{
    // The dialog lies over this widget's window.
    QWidget *parent = nullptr;
    // The camera; without one the camera button takes no photo.
    PhotoSource takePhoto = {};
};

// "data:image/png;base64," and the Base64 text of the bytes.
QString pngDataUrl(const QByteArray &bytes);
// The file as such a data URL, whatever its format; the prefix alone when it cannot be read.
QString fileDataUrl(const QString &path);

// Outlined button of a label and a glyph; a disabled one takes no action.
class SignatureActionButton final : public QWidget
{
    Q_OBJECT
public:
    // `colour` is a theme colour name or "#rrggbb"; empty: the default dark grey.
    SignatureActionButton(const QString &icon, const QString &label, std::function<void()> action,
                          const QString &colour = {}, bool disabled = false,
                          QWidget *parent = nullptr);

    void setDisabled(bool disabled);
    bool isDisabled() const { return m_disabled; }
    QToolButton *button() const { return m_button; }
    QString label() const;

private:
    void restyle();

    QToolButton *m_button;
    QString m_colour;
    bool m_disabled = false;
};

// The bar under the pad: an optional signer chooser, then the camera, clear and validate
// buttons aligned to the right. Calls `onChange` with whether the pad holds strokes after every
// change of them.
class BottomSignatureView final : public QWidget
{
    Q_OBJECT
public:
    BottomSignatureView(SignaturePadController &controller, SignatureActionButton *clear,
                        SignatureActionButton *validate, QWidget *chooser, QWidget *camera,
                        std::function<void(bool)> onChange, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool landscape);

    QWidget *m_chooser;
    QWidget *m_buttons;
    std::optional<bool> m_landscape;
};

// The frame both dialogs share: a layer over the window that a tap outside does not dismiss,
// the "SIGNATURE" header with its close button, the framed pad with the photo thumbnail, and
// below it whatever the dialog adds.
class SignatureDialogFrame : public QWidget
{
    Q_OBJECT
public:
    SignatureDialogFrame(QWidget &window, SignaturePadController &controller,
                         PhotoSource takePhoto);

    SignaturePad *pad() const { return m_pad; }
    QToolButton *closeButton() const { return m_close; }
    QLabel *thumbnail() const { return m_thumbnail; }
    QLabel *toastLabel() const { return m_toast; }
    // The column under the pad.
    QVBoxLayout *lower() const { return m_lower; }
    std::optional<QString> photoPath() const { return m_photo; }
    // Replaces any earlier photo and shows its thumbnail.
    void setPhoto(const QString &path);
    // The camera button; a photo it brings back replaces the earlier one.
    SignatureActionButton *makeCameraButton();
    // The strokes as a PNG data URL; none for an empty pad or a failed export.
    std::optional<QString> exportedSignature() const;
    // Hands `result` over, then closes if still shown.
    void submit(const std::function<void(const ValueMap &)> &onSubmit, const ValueMap &result);
    // A short notice on a red background at the top of the pad.
    void showToast(const QString &text);
    // Closes once; further calls do nothing.
    void finish();
    bool isFinished() const { return m_finished; }

    // The dialog showing over `window`, if any.
    static SignatureDialogFrame *openOver(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void place();

    QWidget &m_window;
    SignaturePadController &m_controller;
    PhotoSource m_takePhoto;
    QWidget *m_card;
    SignaturePad *m_pad;
    QToolButton *m_close;
    QLabel *m_thumbnail;
    QLabel *m_toast;
    QVBoxLayout *m_lower;
    std::optional<QString> m_photo;
    bool m_finished = false;
};

// A box first, then the commitment text on up to 3 lines; a tap anywhere on it toggles.
class CommitmentTile final : public QWidget
{
    Q_OBJECT
public:
    CommitmentTile(const QString &text, std::function<void(bool)> onChanged,
                   QWidget *parent = nullptr);
    bool isTicked() const { return m_ticked; }
    void setTicked(bool ticked);
    TileMark *box() const { return m_box; }
    LinesLabel *text() const { return m_text; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TileMark *m_box;
    LinesLabel *m_text;
    std::function<void(bool)> m_onChanged;
    bool m_ticked = false;
};

// The pad dialog: the photo, the commitment tick and the validation block live in the dialog.
class SignatureDialog final : public SignatureDialogFrame
{
    Q_OBJECT
public:
    struct Options
    {
        bool signatureCamera = false;
        bool commitmentEnabled = false;
        std::optional<QString> commitmentText;
        bool isRequiredPhoto = true;
    };

    SignatureDialog(QWidget &window, SignaturePadController &controller, Options options,
                    PhotoSource takePhoto, std::function<void(const ValueMap &)> onSubmit);

    static constexpr const char16_t *kPhotoRequired
            = u"Une photo est obligatoire pour valider votre signature";

    SignatureActionButton *validateButton() const { return m_validate; }
    SignatureActionButton *clearButton() const { return m_clear; }
    SignatureActionButton *cameraButton() const { return m_camera; }
    CommitmentTile *commitment() const { return m_commitment; }
    void validate();

private:
    void refreshValidate();

    Options m_options;
    std::function<void(const ValueMap &)> m_onSubmit;
    SignatureActionButton *m_validate = nullptr;
    SignatureActionButton *m_clear = nullptr;
    SignatureActionButton *m_camera = nullptr;
    CommitmentTile *m_commitment = nullptr;
    bool m_blocked = true;
};

// Shows the dialog and returns at once; `onSubmit` gets {"signature", "photo"} once per
// validation, before the dialog closes. The close button calls nothing. Null without a parent.
SignatureDialog *signatureDialog(const SignatureDialogContext &context,
                                 SignaturePadController &controller, bool signatureCamera,
                                 bool commitmentEnabled,
                                 std::function<void(const ValueMap &)> onSubmit,
                                 const std::optional<QString> &commitmentText = std::nullopt,
                                 bool isRequiredPhoto = true);

} // namespace tarvik
