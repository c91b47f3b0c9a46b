#pragma once

// "file_uploader": the files attached to the open process through one element. The row of add
// buttons (camera, picture, recording, library document), the element's files newest first,
// each opened, drawn on again or recorded again, and removed. Every change is an event to the
// form engine, which calls the server or keeps the change for later; the list shows the
// engine's file list.

#include "components/form/element_view.h"
#include "components/form/shown_memo.h"
#include "components/shared/media/media_platform.h"
#include "components/shared/pdf_viewer/pdf_viewer.h"
#include "core/absent_part.h"
#include "models/process/process_parts.h"
#include "platform/url_launcher.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

// The caption under each add button of a file element.
inline constexpr const char *kFileActionCaptionName = "fileActionCaption";

class DocumentBloc;
struct DrawingSaved;
class DocumentSource;
class Navigator;
class Notify;
class ProcessFormulaBloc;
class Registry;
class SettingBloc;

// A machine without a launcher: the addresses and files it would open stay closed.
class NoUrlLauncher final : public UrlLauncher
{
public:
    QCoro::Task<bool> canLaunch(QUrl url) override;
    QCoro::Task<bool> launch(QUrl url) override;
};

// What the file and PDF elements need beyond the form's holders: the machine's media services,
// the pages they open and the downloads.
struct FileElementServices
{
    FileElementServices(Navigator &navigator, Notify &notify, MediaPlatform media = {},
                        UrlLauncher *launcher = nullptr, QUrl serverBase = {})
        : navigator(navigator), notify(notify), media(std::move(media)),
          launcher(partOr<NoUrlLauncher>(launcher)), serverBase(std::move(serverBase))
    { }

    Navigator &navigator;
    Notify &notify;
    MediaPlatform media;
    // Opens the addresses and files the app does not show itself.
    std::reference_wrapper<UrlLauncher> launcher;
    // The company server: only its addresses open in the browser, stored drawings are below it.
    QUrl serverBase;
    // The document library; none: no document button.
    DocumentBloc *documents = nullptr;
    // An equipment's documents, for the elements that offer them (the equipment feature's);
    // none: those elements offer no such button.
    std::shared_ptr<const DocumentSource> equipmentDocuments = {};
    // The company's settings ("dpiImage" asks to scale large pictures down); none: pictures keep
    // their size.
    const SettingBloc *settings = nullptr;
    // A step PDF's download (the drawing board's file cache in the program).
    std::function<QCoro::Task<QString>(QString url)> download = {};

    static std::shared_ptr<FileElementServices> from(Registry &registry, const MediaPlatform &media,
                                                     Navigator &navigator, Notify &notify,
                                                     QUrl serverBase);
    QString apiHost() const;
};

// The photo source of the signature dialogs: the camera page over the dialog, which hides
// while the page is shown.
std::function<void(QWidget *parent, std::function<void(const QString &)> done)>
cameraPhotoSource(CameraService *camera, Navigator &navigator);

class FileUploadView;

namespace file_upload {

// Upload types the engine sends.
inline constexpr qint64 kPhotoUpload = 1;
inline constexpr qint64 kRecordingUpload = 5;

// A page of its own over the navigator: a white bar with one close control, the body under it.
class ClosablePage final : public QWidget
{
    Q_OBJECT
public:
    ClosablePage(Navigator &navigator, QWidget *body, QWidget *parent = nullptr);
    QToolButton *closeButton() const { return m_close; }
    QWidget *body() const { return m_body; }

private:
    QToolButton *m_close;
    QWidget *m_body;
};

// Shows one file once `obtain` has given its local copy: a PDF in the PDF viewer, anything else
// as a picture fitted to the page; a progress ring meanwhile, and what failed when the copy
// cannot be had.
class FileViewerPage final : public QWidget
{
    Q_OBJECT
public:
    enum class Phase { waiting, failed, pdf, image };
    using Obtain = std::function<QCoro::Task<QString>()>;

    FileViewerPage(Obtain obtain, QString extension, PdfSupport *pdf, QWidget *parent = nullptr);

    Phase phase() const { return m_phase; }
    QString file() const { return m_file; }
    QString errorText() const;
    PdfViewer *pdfViewer() const { return m_viewer; }

Q_SIGNALS:
    void settled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QCoro::Task<void> produce(QPointer<FileViewerPage> self, Obtain obtain);
    void present(const QString &file);

    QString m_extension;
    PdfSupport *m_pdf;
    Phase m_phase = Phase::waiting;
    QString m_file;
    QImage m_image;
    PdfViewer *m_viewer = nullptr;
    QWidget *m_busy;
    QLabel *m_error;
};

// One file of the element: its name opens it; the pencil draws on it again or records it
// again; the bin removes it.
class FileListItem final : public QWidget
{
    Q_OBJECT
public:
    FileListItem(FileUploadView &owner, ProcessFile file, bool disabled, QWidget *parent = nullptr);

    const ProcessFile &file() const { return m_file; }
    QWidget *nameButton() const { return m_name; }
    QToolButton *editButton() const { return m_edit; }
    QToolButton *deleteButton() const { return m_delete; }

private:
    FileUploadView &m_owner;
    ProcessFile m_file;
    QWidget *m_name;
    QToolButton *m_edit = nullptr;
    QToolButton *m_delete = nullptr;
};

} // namespace file_upload

class FileUploadView final : public ElementView
{
    Q_OBJECT
public:
    explicit FileUploadView(StepForm &form, QWidget *parent = nullptr);
    ~FileUploadView() override;

    void setInputs(const ElementInputs &inputs) override;

    QLabel *label() const { return m_label; }
    QWidget *actions() const { return m_actions; }
    // The card of files; hidden when the element has none.
    QFrame *card() const { return m_card; }
    QList<file_upload::FileListItem *> items() const;
    RequiredMessage *required() const { return m_required; }
    bool isMandatory() const;
    // The element's form value: true once a file is attached, none otherwise.
    Value fieldValue() const;

    // What the buttons and rows do, for the row views and tests.
    void addPicture(const QString &path);
    void addRecording(const QString &path);
    void linkDocument(qint64 fileId);
    void linkEquipmentDocument(qint64 fileId);
    void openFile(const ProcessFile &file);
    void editFile(const ProcessFile &file);
    void removeFile(const ProcessFile &file);

private:
    void rebuildActions();
    void showFiles(const QList<ProcessFile> &processFiles);
    QCoro::Task<void> openThroughLauncher(QUrl url);
    // The file on this machine: the server's copy, the queued copy offline, else its path.
    QCoro::Task<QString> localCopy(ProcessFile file);
    static QCoro::Task<void> playFile(QPointer<FileUploadView> self, ProcessFile file);
    static QCoro::Task<void> editDrawing(QPointer<FileUploadView> self, ProcessFile file);
    // Sends a new drawn photo; throws what failed, so that the board keeps the drawing.
    static QCoro::Task<void> uploadDrawing(QPointer<FileUploadView> self, DrawingSaved saved);
    void openBoard(const ProcessFile &file, std::optional<ValueList> tracks,
                   std::optional<QString> name, std::optional<QString> background);
    void showViewPage(const ProcessFile &file);
    QString typeOf(const QString &path) const;
    qint64 processId() const;

    ElementInputs m_inputs;
    const FileElementServices *m_files = nullptr;
    QLabel *m_label;
    QWidget *m_actions;
    QFrame *m_card;
    QVBoxLayout *m_list;
    RequiredMessage *m_required;
    // Disabled, the document button, the equipment-document button.
    std::optional<std::tuple<bool, bool, bool>> m_actionsShown;
    std::optional<std::pair<QList<ProcessFile>, bool>> m_listShown; // files, disabled
    ShownMemo<QList<ProcessFile>> m_lastProcessFiles;
};

} // namespace tarvik
