#pragma once

// One picture of a value, shown to fit the room it gets: decoded from a PNG data URL, or
// downloaded from its server path. The caller supplies the page around it.

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTemporaryDir;

namespace tarvik {

inline constexpr const char *kFileViewerErrorName = "fileViewerError";

class BusyIndicator;

namespace viewers {

// The local file of a server path or address (the file cache in the program).
using DownloadFile = std::function<QCoro::Task<QString>(QString path)>;

// Writes the Base64 content of a PNG data URL (or bare Base64) into <dir>/file.<extension>,
// readable by the user only; gives the path. Throws std::runtime_error for a content that is not
// Base64 or a file that cannot be written.
QString writeDataUrlFile(const QString &dataUrl, const QString &extension, const QString &dir);

class FileViewerPage : public QWidget
{
    Q_OBJECT

public:
    enum class Phase { producing, failed, noFile, shown };

    struct Params
    {
        QString path{};
        QString extension{};
        std::optional<QString> mergedFile{};
        DownloadFile download{};
        // Where the page makes the folder of its own for a decoded value, removed with the
        // page; the user's work folder when empty.
        QString temporaryDir{};
    };

    explicit FileViewerPage(Params params, QWidget *parent = nullptr);
    ~FileViewerPage() override;

    Phase phase() const { return m_phase; }
    QString file() const { return m_file; }
    QString failure() const { return m_failure; }
    bool downloaded() const { return m_downloaded; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> produce(Params params);
    void showPhase(Phase phase);

    Phase m_phase = Phase::producing;
    QString m_file;
    QString m_failure;
    QImage m_image;
    bool m_downloaded = false;
    std::unique_ptr<QTemporaryDir> m_folder;
    BusyIndicator *m_busy;
    QLabel *m_error;
};

} // namespace viewers

} // namespace tarvik
