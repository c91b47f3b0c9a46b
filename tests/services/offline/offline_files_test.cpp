/*
 * Checks where offline files are kept, which permission bits they get, and how files move over
 * from an older folder. The helpers write files with known bits and read them back with stat. The
 * second test calls moveOfflineFiles three times into one target folder: for a user who does not
 * own the source, for the owner with one name already taken, and again once that name is free. Its
 * last step relies on the file the middle one left behind.
 */
#include "services/offline/offline_files.h"

#include "core/own_files.h"
#include "support/own_temporary_folder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tarvik;

namespace {

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. A path
// that cannot be read gives -1, which equals no mode.
int offlineFileMode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray offlineFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeOpenFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    // The umask can take bits away at creation, so 0644 is set outright; finding 0600 later then
    // shows that the move narrowed it.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
}

} // namespace

TEST(OfflineFiles, AreKeptInTheUsersCacheReadableByTheUserOnly)
{
    const QString folder = offline::offlineFolder();
    EXPECT_EQ(QFileInfo(folder).absolutePath(),
              QFileInfo(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                      .absoluteFilePath());
    EXPECT_NE(folder, QDir::tempPath() + QStringLiteral("/tarvik_offline"));
    EXPECT_EQ(offlineFileMode(folder), 0700);

    const std::optional<QString> written
            = offline::writeOfflineFile(QStringLiteral("12_photo.png"), "PNG");
    ASSERT_TRUE(written);
    EXPECT_EQ(QFileInfo(*written).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_EQ(offlineFileMode(*written), 0600);
    EXPECT_EQ(offlineFileBytes(*written), "PNG");
}

TEST(OfflineFiles, FilesOfTheOldPlaceMoveWhenTheyAreTheUsersOwnAndAreNeverLost)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString to = root.filePath(QStringLiteral("new"));
    makeOwnFolder(to);

    // Another user's old folder: nothing is taken from it, nothing is removed.
    const QString foreign = root.filePath(QStringLiteral("foreign"));
    writeOpenFile(foreign + QStringLiteral("/a.png"), "A");
    // Asking as user id + 1 makes the folder a stranger's without needing a second account.
    EXPECT_EQ(offline::moveOfflineFiles(foreign, to, currentUser() + 1), 0);
    EXPECT_EQ(offlineFileBytes(foreign + QStringLiteral("/a.png")), "A");
    EXPECT_TRUE(QDir(to).isEmpty());

    // The user's own: every file moves, below folders too, made the user's only; a file the new
    // place already has stays there and the old one stays where it was.
    const QString old = root.filePath(QStringLiteral("old"));
    writeOpenFile(old + QStringLiteral("/a.png"), "A");
    writeOpenFile(old + QStringLiteral("/downloads/3f/b.pdf"), "B");
    writeOpenFile(old + QStringLiteral("/c.png"), "old C");
    writeOpenFile(to + QStringLiteral("/c.png"), "new C");
    // Two files move, a.png and downloads/3f/b.pdf; c.png is held back by the one already there.
    EXPECT_EQ(offline::moveOfflineFiles(old, to, currentUser()), 2);
    EXPECT_EQ(offlineFileBytes(to + QStringLiteral("/a.png")), "A");
    EXPECT_EQ(offlineFileBytes(to + QStringLiteral("/downloads/3f/b.pdf")), "B");
    EXPECT_EQ(offlineFileMode(to + QStringLiteral("/a.png")), 0600);
    EXPECT_EQ(offlineFileBytes(to + QStringLiteral("/c.png")), "new C");
    EXPECT_EQ(offlineFileBytes(old + QStringLiteral("/c.png")), "old C");
    EXPECT_FALSE(QFileInfo::exists(old + QStringLiteral("/a.png")));

    // Once nothing is left the old folder goes.
    ASSERT_TRUE(QFile::remove(to + QStringLiteral("/c.png")));
    // Only c.png was left, so this move empties the old folder, and its bare subfolders go with
    // it.
    EXPECT_EQ(offline::moveOfflineFiles(old, to, currentUser()), 1);
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_EQ(offlineFileBytes(to + QStringLiteral("/c.png")), "old C");
}
