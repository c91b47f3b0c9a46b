#pragma once

// The past values of a reading: a history button beside the input, the sheet it opens with one
// card per entry (its value, author, time and conformity) and the confirmation a deletion asks
// for. The entries follow the holder's readings, so a deletion it makes shows at once; the
// deletion itself is the caller's (it goes through the holder).

#include "components/shared/media/media_platform.h"
#include "models/activity/survey.h"

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarvik {

class ActivityCaptureBloc;

// Where the sheet reads the entries: the readings as the holder has them now, and a hook that
// calls `changed` at each change of them while `context` lives.
struct HistorySource
{
    std::function<QList<Survey>()> readings;
    std::function<void(QObject *context, std::function<void()> changed)> follow;
};
// The readings of the capture holder.
HistorySource captureHistorySource(const ActivityCaptureBloc &bloc);

struct HistoryParams
{
    Survey survey;
    qint64 type = 0; // decides how a value is drawn: 13 audio, 14 a picture, else text
    bool hideDelete = false;
    std::function<void(const SurveyHistory &)> onDelete{};
    HistorySource source{};
    QString apiHost{}; // the server a picture or a recording is read from
    // Plays a recording; without it an audio entry shows its address.
    std::optional<MediaPlatform> media{};
    // Fetches a picture; a plain download when empty (tests answer in its place).
    std::function<QCoro::Task<QByteArray>(QString url)> download{};
};

// The picture of a photo entry, fetched once; a broken-picture glyph when it cannot be had.
class HistoryPicture final : public QWidget
{
public:
    HistoryPicture(const HistoryParams &params, const QString &path, QWidget *parent = nullptr);

    bool failed() const { return m_failed; }
    bool loaded() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QCoro::Task<void> load(QPointer<HistoryPicture> self,
                                  std::function<QCoro::Task<QByteArray>(QString)> download,
                                  QString url);

    QWidget *m_busy;
    QImage m_image;
    bool m_failed = false;
};

// One entry: a card, light grey when conform, pink otherwise (an entry without a verdict
// counts as not conform).
class HistoryItem final : public QWidget
{
public:
    HistoryItem(const HistoryParams &params, SurveyHistory entry, QWidget *parent = nullptr);

    const SurveyHistory &entry() const { return m_entry; }
    bool conform() const { return m_entry.isReleveConform.value_or(false); }
    QPushButton *deleteButton() const { return m_delete; }
    // Opens the confirmation; "Supprimer" closes it, then asks for the deletion.
    void askDelete();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *valueView(const HistoryParams &params);

    SurveyHistory m_entry;
    std::function<void(const SurveyHistory &)> m_onDelete;
    QPushButton *m_delete = nullptr;
};

// The sheet's content: a header with the reading's name and a close button, then the entries
// of the reading as the holder has it now (the given reading when the holder has it no more).
class HistoryList final : public QWidget
{
public:
    explicit HistoryList(HistoryParams params, QWidget *parent = nullptr);

    QList<HistoryItem *> items() const;
    QLabel *emptyLabel() const { return m_empty; }
    QPushButton *closeButton() const { return m_close; }

private:
    void rebuild();

    HistoryParams m_params;
    QVBoxLayout *m_entries;
    QLabel *m_empty = nullptr;
    QPushButton *m_close;
    // The entries shown: a change of the holder elsewhere rebuilds nothing.
    std::optional<QList<SurveyHistory>> m_shown;
};

// The history button; a tap opens the list in a sheet.
class HistoryView final : public QWidget
{
public:
    explicit HistoryView(HistoryParams params, QWidget *parent = nullptr);

    void open();
    // The sheet's list while it is open.
    HistoryList *list() const { return m_list; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    HistoryParams m_params;
    QPointer<HistoryList> m_list;
};

// The confirmation sheet of a deletion: true after "Supprimer", false after "Annuler" or a
// close; the sheet is closed before `done` runs.
void askHistoryDeletion(QWidget *from, std::function<void(bool)> done);

} // namespace tarvik
