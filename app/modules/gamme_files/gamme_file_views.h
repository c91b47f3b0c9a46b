#pragma once

// The routine's attachment and row pictures on screen: the picker that attaches a picture or a
// PDF to the routine's comment, the list of attachments (open, annotate, remove), the picture
// input of a row's picture cell and the picture of such a cell. The views never write the
// routine: they send the form engine its events and draw again from its state.

#include "components/shared/camera/camera_window.h"
#include "components/shared/custom_paint/drawing_board.h"
#include "models/process/fichier.h"
#include "models/process/metric.h"
#include "modules/gamme_files/gamme_files.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarvik {

class FileDialogs;
class Navigator;
class Notify;
class Pdf;
class PdfSupport;
class ProcessFormulaBloc;

struct GammeFileServices
{
    ProcessFormulaBloc &engine;
    Navigator &navigator;
    Notify &notify;
    // None: picking a picture fails with a notice.
    FileDialogs *files = nullptr;
    // None: a PDF shows the viewer's error text instead of its pages.
    PdfSupport *pdf = nullptr;
    PictureResize resize = {};
    // The company setting that scales picked pictures to 1000 pixels.
    bool resizePictures = false;
    // The REST base address, without a trailing "/".
    QString apiHost;
    QString folder = routineFileFolder();
};

// Two round buttons: a picture from the gallery, a PDF from the file picker.
class GammeFilePicker : public QWidget
{
    Q_OBJECT

public:
    struct Params
    {
        bool disabled = false;
        qint64 controlId = 0; // the model's first routine control
        QString gammeModeleId;
        QString gammePhase = QStringLiteral("phase_1");
    };

    GammeFilePicker(GammeFileServices services, Params params, QWidget *parent = nullptr);

    QWidget *pictureButton() const { return m_picture; }
    QAbstractButton *documentButton() const;
    void sendPicture(const QString &file);
    void sendDocument(const QString &file);

private:
    GammeFileServices m_services;
    Params m_params;
    QWidget *m_picture;
    Pdf *m_document;
};

class GammeFileListItem;

// The routine control's attachments, drawn again at every state of the engine.
class GammeFileListView : public QWidget
{
    Q_OBJECT

public:
    struct Params
    {
        bool disabled = false;
        Metric control;
        QString gammeModeleId;
    };

    GammeFileListView(GammeFileServices services, Params params, QWidget *parent = nullptr);
    ~GammeFileListView() override;

    QList<GammeFileListItem *> items() const { return m_items; }

private:
    void rebuild();

    GammeFileServices m_services;
    Params m_params;
    QVBoxLayout *m_column;
    QList<GammeFileListItem *> m_items;
    QMetaObject::Connection m_watch;
};

// One attachment: its name opens it; a PDF can be annotated; both can be removed.
class GammeFileListItem : public QWidget
{
    Q_OBJECT

public:
    struct Params
    {
        qint64 controlId = 0;
        std::optional<qint64> processId;
        bool disabled = false;
        QList<Fichier> files;
        Fichier fichier;
        QString gammeModeleId;
        QString gammePhase = QStringLiteral("phase_1");
    };

    GammeFileListItem(GammeFileServices services, Params params, QWidget *parent = nullptr);
    ~GammeFileListItem() override;

    QPushButton *nameButton() const { return m_name; }
    QToolButton *annotateButton() const { return m_annotate; }
    QToolButton *deleteButton() const { return m_delete; }
    // Opens the attachment's viewer page; false when the attachment does not open.
    bool open();
    void annotate();
    void askRemove();
    // The copy downloaded for annotation, empty before the first.
    QString downloadedCopy() const { return m_copy; }
    QCoro::Task<QString> localCopy();

private:
    QCoro::Task<void> annotateFetched();
    void openBoard(DrawingBoardInputs inputs);

    GammeFileServices m_services;
    Params m_params;
    QPushButton *m_name;
    QToolButton *m_annotate;
    QToolButton *m_delete;
    QString m_copy;
};

// The picture input of a row's picture cell: a paper clip that picks a picture, or the picked
// picture with a delete box over its corner.
class ImagePickerGamme : public QWidget
{
    Q_OBJECT

public:
    using OnChanged = std::function<void(const std::optional<QString> &file)>;

    ImagePickerGamme(FileDialogs *files, Notify &notify, PictureResize resize,
                     bool isImageSizeLimitEnabled, std::optional<QString> file, OnChanged onChanged,
                     QWidget *parent = nullptr);

    QToolButton *pickButton() const { return m_pick; }
    QToolButton *removeButton() const { return m_remove; }
    QCoro::Task<void> pickImage();

private:
    void show(const std::optional<QString> &file);

    FileDialogs *m_files;
    Notify &m_notify;
    PictureResize m_resize;
    bool m_resizeEnabled;
    OnChanged m_onChanged;
    QToolButton *m_pick;
    QLabel *m_picture;
    QToolButton *m_remove;
};

// The picture of a row's picture cell: downloaded once into the user's folder when it is on the
// server, drawn from its file otherwise; a tap opens it full screen.
class ImageView : public QWidget
{
    Q_OBJECT

public:
    enum class Phase { loading, shown, failed };

    ImageView(Navigator &navigator, QString apiHost, qint64 imageId, ValueMap image,
              QString folder = routineFileFolder(), QWidget *parent = nullptr);

    Phase phase() const { return m_phase; }
    QString file() const { return m_file; }
    void openFullScreen();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<void> load(QString address, QString folder);
    void showFile(const QString &file);

    Navigator &m_navigator;
    QString m_path;
    bool m_network = false;
    Phase m_phase = Phase::loading;
    QString m_file;
    QLabel *m_picture;
    QWidget *m_busy;
};

} // namespace tarvik
