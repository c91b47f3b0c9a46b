#pragma once

// The drawing board: a full page that annotates a photo or the pages of a PDF with lines, an
// eraser, circles and texts, and saves the drawing through the opening feature's callback.
//
//     openDrawingBoard(navigator, notify, {.file = photo, .type = "image",
//                                          .onSaveWithFile = upload});
//
// A failed save keeps the board open with its drawing and says so; the user saves again or
// leaves with the back control.

#include "components/shared/custom_paint/drawing_board_model.h"
#include "components/shared/custom_paint/drawing_save.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPdfDocument;
class QPushButton;
class QSlider;

namespace tarvik {

inline constexpr const char *kDrawingSurfaceName = "drawingSurface";
inline constexpr const char *kDrawingValidateName = "drawingValidate";

class Navigator;
class Notify;

struct DrawingBoardInputs
{
    // The stored tracks of an earlier save, to reopen a drawing.
    std::optional<ValueList> tracks{};
    // The photo or PDF to annotate when there is no stored drawing.
    std::optional<QString> file{};
    QString type = QStringLiteral("image"); // "image" or "pdf"
    // The stored file's name, which the saved document's title comes from.
    std::optional<QString> name{};
    // Background to use when the stored background track has no server path.
    std::optional<QString> fallbackFile{};
    // Gets the document with the merged file inline; takes precedence over onSaveWithFile.
    DrawingSaveCallback onSave{};
    // Gets the document and the merged file written to the temporary folder.
    DrawingSaveCallback onSaveWithFile{};
    // The key under which a stored track names its kind: "type", or "typeMIME".
    QString trackKindKey = QStringLiteral("type");
};

struct DrawingBoardServices
{
    Navigator &navigator;
    Notify &notify;
    // The REST base address, without a trailing "/": stored backgrounds are below it.
    QString apiHost;
    QString cacheFolder = drawingCacheFolder();
    // Where merged files and cropped pictures go; the user's work folder when empty.
    QString temporaryFolder = {};
};

class DrawingSurface;
class DrawingColorBar;

class DrawingBoard : public QWidget
{
    Q_OBJECT

public:
    DrawingBoard(DrawingBoardServices services, DrawingBoardInputs inputs,
                 QWidget *parent = nullptr);
    ~DrawingBoard() override;

    DrawingBoardModel &model() { return m_model; }
    const DrawingBoardModel &model() const { return m_model; }
    bool isLoaded() const;
    bool isSaving() const { return m_saving; }
    int pageCount() const { return m_pageCount; }
    QSize imageSize() const { return {m_imageWidth, m_imageHeight}; }
    QString workingFile() const { return m_workingFile; }
    // The failure shown under the bar: a save that failed, or a background that did not load.
    QString errorText() const;
    DrawingSurface *surface() const { return m_surface; }

    // The board's controls, for its owner's keyboard and for tests.
    void save();
    void undo();
    void redo();
    void clearPage();
    void toggleLock();
    void goToPage(int page);
    void crop();

Q_SIGNALS:
    // A load or a save finished (whatever its outcome).
    void settled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class DrawingSurface;
    static QCoro::Task<void> load(QPointer<DrawingBoard> self);
    static QCoro::Task<void> runSave(QPointer<DrawingBoard> self);
    static QCoro::Task<void> decodeCropped(QPointer<DrawingBoard> self, QString file);
    bool openPdf(const QString &path);
    void restore();
    void relayout();
    void showTextPanel();
    void showError(const QString &text);
    void refresh();
    void updatePageBar();
    QImage pdfPageImage(QSize size);

    DrawingBoardServices m_services;
    DrawingBoardInputs m_inputs;
    DrawingBoardModel m_model;
    QImage m_image;
    std::unique_ptr<QPdfDocument> m_pdf;
    bool m_pdfLoaded = false;
    QImage m_pdfPage;
    int m_pdfPageShown = -1;
    QString m_workingFile;
    std::optional<Value> m_backgroundTrack;
    ValueList m_keptTracks;
    bool m_restored = false;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_pageCount = 0;
    bool m_saving = false;
    QString m_loadError;
    QString m_saveError;

    QWidget *m_body = nullptr;
    DrawingSurface *m_surface = nullptr;
    DrawingColorBar *m_colorBar = nullptr;
    QPushButton *m_validate = nullptr;
    QWidget *m_pageBar = nullptr;
    QLineEdit *m_pageField = nullptr;
    QLabel *m_pageOf = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_veil = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_lock = nullptr;
    QSlider *m_slider = nullptr;
};

// Draws the background and the current page's objects and turns the pointer into gestures.
class DrawingSurface : public QWidget
{
    Q_OBJECT

public:
    explicit DrawingSurface(DrawingBoard &board);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF toBackground(QPointF position) const;

    DrawingBoard &m_board;
    QPointF m_pressedAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

// The tool and colour bar: circle, five colours, eraser, text, crop.
class DrawingColorBar : public QWidget
{
    Q_OBJECT

public:
    DrawingColorBar(std::optional<Color> color, QString drawingType, QWidget *parent = nullptr);

    std::function<void(std::optional<Color>, const QString &)> onSelect;
    std::function<void()> onAddText;
    std::function<void()> onCrop;

    // The items in order, for tests: circle, black, red, yellow, green, blue, eraser, text, crop.
    QList<QPushButton *> items() const { return m_items; }
    // Lays the items out on as many rows as a bar of that width needs.
    void fitTo(int width);

private:
    void choose(std::optional<Color> color, const QString &type, bool repaint);
    void restyle();

    std::optional<Color> m_color;
    QString m_type;
    QList<QPushButton *> m_items;
};

// Opens the board on top of the navigator's stack.
DrawingBoard *openDrawingBoard(Navigator &navigator, Notify &notify, DrawingBoardInputs inputs,
                               QString apiHost = {});

} // namespace tarvik
