#pragma once

// "gamme_type_picker": the routine element of a process form. It loads the routine model's
// columns, types and completed routines, shows its title with the "Tout pointer" button, the
// routine table of its phase (or, for a "phase_4" element, the active routine), the comment,
// and fills the routine by itself from the equipment or article chosen in the process when the
// element asks for associated routines.

#include "components/form/element_view.h"
#include "core/watch.h"
#include "modules/gamme/gamme_active_view.h"
#include "modules/gamme/gamme_form_table.h"
#include "modules/gamme_files/gamme_file_views.h"
#include <QPointer>
#include <QTimer>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace tarvik {

class InputArea;
class TextController;
struct GammeFormServices;

// The routine element's view, and the blank of a routine element without its model.
inline constexpr QStringView kGammeTypePickerView = u"gamme_type_picker";
inline constexpr QStringView kNothingView = u"nothing";

class GammeTypePicker final : public ElementView
{
    Q_OBJECT
public:
    static constexpr int kRecheckMs = 5000;
    static constexpr int kCommentDelayMs = 300;
    static constexpr int kRefillDelayMs = 2000;

    GammeTypePicker(StepForm &form, std::shared_ptr<GammeFormServices> services,
                    QWidget *parent = nullptr);
    ~GammeTypePicker() override;

    void setInputs(const ElementInputs &inputs) override;
    void flush() override;

    // What the element shows now.
    GammeTypeTable *table() const { return m_table; }
    GammeTypeActive *active() const { return m_active; }
    QLabel *title() const { return m_title; }
    QPushButton *pointAllButton() const { return m_pointAll; }
    InputArea *comment() const { return m_comment; }
    GammeFilePicker *filePicker() const { return m_filePicker; }
    GammeFileListView *fileList() const { return m_fileList; }
    bool isWaitingForColumns() const { return m_waiting; }
    // Whether the columns will be asked for again in a while.
    bool isRechecking() const { return m_recheck.isActive(); }
    // Why the columns are not shown (a failed load, a routine without columns); empty while
    // they load or show.
    QString columnsNotice() const;
    // The button that asks for the columns again after a failed load.
    QPushButton *retryButton() const { return m_retry; }
    const QList<GammeModeleMetrique> &columns() const { return m_columns; }

    // The "Tout pointer" button's action.
    void pointAll();
    // Fills the routine from the one routine type associated with the process's equipment.
    void autoFill();

private:
    void render();
    void renderOnce();
    void start();
    void retry();
    // The notice in place of the table; `retry` offers to load again.
    void showColumnsNotice(const QString &text, bool retry);
    void onAssociatedChange(const AssocieeGammeState &before, const AssocieeGammeState &now);
    void onComment(const QString &text);
    void sendComment();
    void pointAllArticles(const ValueList &rows);
    void showCommentFiles(qint64 firstId, const QString &key);
    QString modelKey() const;
    qint64 modelId() const;
    bool associatedMode() const;
    std::optional<Metric> globalPicker() const;

    std::shared_ptr<GammeFormServices> m_services;
    ElementInputs m_inputs;
    bool m_started = false;
    bool m_rendering = false;
    bool m_renderAgain = false;
    bool m_waiting = false;
    // Derived at each render.
    QList<Metric> m_routine;
    QList<GammeModeleMetrique> m_columns;
    std::optional<Metric> m_first;
    Value m_firstValue;
    qint64 m_phase = 1;
    std::optional<ValueMap> m_phase2;
    bool m_article = false;
    bool m_previousStepsValid = true;

    QLabel *m_title;
    QPushButton *m_pointAll;
    QStackedWidget *m_content;
    QWidget *m_progress;
    // A failed load or a routine without columns, with the way to ask again.
    QWidget *m_notice;
    QLabel *m_noticeText;
    QPushButton *m_retry;
    QScrollArea *m_tableScroll;
    GammeTypeTable *m_table;
    GammeTypeActive *m_active;
    TextController *m_commentText;
    InputArea *m_comment;
    // The comment with its file picker beside its label and its files below.
    QWidget *m_commentBlock;
    QPointer<GammeFilePicker> m_filePicker;
    QPointer<GammeFileListView> m_fileList;
    struct CommentFiles
    {
        bool readOnly = false;
        qint64 firstId = 0;
        QString key;
        friend bool operator==(const CommentFiles &, const CommentFiles &) = default;
    };
    CommentFiles m_commentFiles;
    RequiredMessage *m_required;
    QTimer m_recheck;
    QTimer m_commentDebounce;
    std::optional<QString> m_pendingComment;
    // Last: the watches end before the table, which hands on what it holds back as it goes.
    WatchScope m_watches{this};
};

} // namespace tarvik
