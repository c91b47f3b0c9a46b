#pragma once

// The reading inputs whose value is a picture, a drawn signature or an item of a list the
// server sends. They store and send nothing: each hands what the user did to its caller, which
// uploads and records it. Read-only, they show the value and offer no action that changes it.

#include "components/shared/camera/camera_window.h"
#include "components/shared/file_viewer/file_viewer_page.h"
#include "components/shared/media/zoomable_image.h"
#include "models/activity/survey.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace tarvik {

inline constexpr const char *kSurveySignatureName = "survey_signature";
inline constexpr const char *kSurveyImageErrorName = "surveyImageError";

class ActionSheet;
class CapTureBox;
class CameraService;
class CheckMarkRow;
class FileDialogs;
class Navigator;
class Notify;
class SignaturePad;
class SignaturePadController;
class TextController;

// What the photo input needs of its screen: the pages it opens, the camera and the picture
// files (either may be missing: its button then stays disabled), and where pictures are.
struct SurveyMediaServices
{
    Navigator &navigator;
    Notify &notify;
    CameraService *camera = nullptr;
    FileDialogs *files = nullptr;
    PictureResize resize = {};
    // The company setting that scales picked pictures to 1000 pixels; off when none.
    std::function<bool()> resizePictures = {};
    // The REST base address, without a trailing "/": stored drawings are below it.
    QString apiHost = {};
    // The local file of a server path, for the viewer.
    viewers::DownloadFile download = {};
};

// A photo reading: the camera and gallery buttons while it has none, else its name (which opens
// the picture), an edit button (the drawing board on its tracks) and a delete button.
class PhotoView final : public QWidget
{
    Q_OBJECT
public:
    using Saved = std::function<void(const QString &file, const ValueMap &drawing,
                                     const Survey &reading)>;
    struct Params
    {
        Survey survey{};
        QWidget *history = nullptr; // taken; none: no history control
        bool readOnly = false;
        Saved onSaved{};
        std::function<void(const Survey &)> onDelete{};
    };

    PhotoView(SurveyMediaServices services, Params params, QWidget *parent = nullptr);

    // The reading as its holder has it now: the view follows its value and picture.
    void setSurvey(const Survey &survey);
    const Survey &survey() const { return m_params.survey; }
    bool hasPhoto() const;
    CapTureBox *box() const { return m_box; }

    // What the buttons do, also for the owner's keyboard and for tests.
    // A picture the camera took: the drawing board opens on it.
    void annotate(const QString &file);
    // A picture the gallery gave: the size check first.
    void pickedPicture(const QString &file);
    void openPicture();
    void editDrawing();
    void remove();

    QWidget *cameraButton() const { return m_camera; }
    QWidget *galleryButton() const { return m_gallery; }
    QPushButton *nameButton() const { return m_name; }
    QToolButton *editButton() const { return m_edit; }
    QToolButton *deleteButton() const { return m_delete; }

private:
    void rebuild();
    QWidget *emptyContent(QWidget *parent);
    QWidget *photoContent(QWidget *parent);
    QWidget *takeHistory(QWidget *parent);
    void openBoard(std::optional<ValueList> tracks, std::optional<QString> file,
                   std::optional<QString> name);

    SurveyMediaServices m_services;
    Params m_params;
    QPointer<QWidget> m_history;
    CapTureBox *m_box = nullptr;
    QVBoxLayout *m_column = nullptr;
    QPointer<QWidget> m_content;
    std::optional<bool> m_shownPhoto;
    QPointer<QWidget> m_camera;
    QPointer<QWidget> m_gallery;
    QPointer<QPushButton> m_name;
    QPointer<QToolButton> m_edit;
    QPointer<QToolButton> m_delete;
};

// The signature of a reading "data:image/png;base64,..." as the input reports it.
ValueMap signatureReport(const QByteArray &png);

// A signature reading: the stored signature until the first clear, then the pad. Each stroke
// reports the whole signature; a clear reports nothing.
class SignatureView final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        Survey survey{};
        // The stored signature: the address of its picture when it is a text.
        Value value{};
        bool readOnly = false;
        std::function<void(const std::optional<ValueMap> &)> onChanged{};
        // Where the stored picture comes from; the company server's when none.
        ImageLoader loader{};
    };

    explicit SignatureView(Params params, QWidget *parent = nullptr);
    ~SignatureView() override;

    bool showsStored() const;
    // The stored picture could not be loaded.
    bool showsLoadError() const;
    SignaturePad *pad() const { return m_pad; }
    SignaturePadController *controller() const;
    QToolButton *clearButton() const { return m_clear; }
    CapTureBox *box() const { return m_box; }

    void clear();
    // The end of a stroke on the pad.
    void strokeEnded();

private:
    QCoro::Task<void> loadStored(QString address);
    void showPad();
    int areaHeight() const;

    Params m_params;
    bool m_showStored = true;
    std::unique_ptr<SignaturePadController> m_controller;
    CapTureBox *m_box = nullptr;
    QStackedLayout *m_area = nullptr;
    QLabel *m_stored = nullptr;
    QLabel *m_error = nullptr;
    SignaturePad *m_pad = nullptr;
    QToolButton *m_clear = nullptr;
    bool m_loadFailed = false;
};

// The items a list reading offers: the server's list without its absent items.
ValueList excelItems(const Survey &survey);

// A list reading: a picker field whose sheet offers the reading's list items; a pick reports
// the item itself, as the list holds it.
class ExcelView final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        Value value{};
        Survey survey{};
        QWidget *history = nullptr; // taken; none: no history control
        bool readOnly = false;
        std::function<void(const Value &)> onChanged{};
    };

    explicit ExcelView(Params params, QWidget *parent = nullptr);

    const Value &chosen() const { return m_chosen; }
    ActionSheet *field() const { return m_field; }
    TextController *text() const { return m_text; }
    CapTureBox *box() const { return m_box; }
    // The rows of the open sheet, in list order; none while it is closed.
    QList<CheckMarkRow *> openRows() const;

    void choose(const Value &item);

private:
    QWidget *buildList(QWidget *parent);

    Params m_params;
    Value m_chosen;
    TextController *m_text;
    ActionSheet *m_field;
    CapTureBox *m_box;
    QPointer<QWidget> m_list;
};

} // namespace tarvik
