/*
 * Checks on the real file system that folders and files made for the user get owner-only modes,
 * that unsuitable paths are refused, and that the start-up sweep removes only old work of the
 * program. The tests stay inside temporary folders. Those that need the work folder or the
 * system's temporary folder first create OwnFilesFolders, which redirects the environment and puts
 * it back at the end. ageOwnEntry() sets times back, so nothing has to wait to become stale.
 */
#include "core/own_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace tarvik;

namespace {

// Gives -1 when the entry cannot be examined. lstat looks at a link itself, not at its target, and
// the mask drops the file type but keeps the set-ID and sticky bits, so a stray one would also
// fail a comparison with 0700.
int ownFileMode(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Sets access and modification time to that many seconds ago. A failed ASSERT leaves only this
// function, and the calling test goes on.
void ageOwnEntry(const QString &path, qint64 seconds)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(QDateTime::currentSecsSinceEpoch() - seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0)
            << path.toStdString();
}

// Points the user's cache and the system's temporary folder at folders of the test's own.
class OwnFilesFolders
{
public:
    // The old values are saved in the initialiser list, before the body overwrites them.
    OwnFilesFolders() : m_cache(qgetenv("XDG_CACHE_HOME")), m_temp(qgetenv("TMPDIR"))
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_root.filePath(QStringLiteral("cache"))));
        // Only tmp is created, because a temporary folder is expected to exist; the cache folder
        // is just named.
        QDir().mkpath(m_root.filePath(QStringLiteral("tmp")));
        qputenv("TMPDIR", QFile::encodeName(m_root.filePath(QStringLiteral("tmp"))));
    }
    // Runs before the members are destroyed, so the variables no longer point into m_root when its
    // folders are deleted.
    ~OwnFilesFolders()
    {
        putBack("XDG_CACHE_HOME", m_cache);
        putBack("TMPDIR", m_temp);
    }
    OwnFilesFolders(const OwnFilesFolders &) = delete;
    OwnFilesFolders &operator=(const OwnFilesFolders &) = delete;

private:
    static void putBack(const char *name, const QByteArray &value)
    {
        // Null means the variable was not set at all, which is not the same as set to an empty
        // text, so it is removed again.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir m_root;
    QByteArray m_cache;
    QByteArray m_temp;
};

} // namespace

TEST(OwnFiles, AFolderIsMadeTheUsersOnlyOrRefused)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());

    // Missing, with its parents: made 0700.
    const QString fresh = root.filePath(QStringLiteral("a/b/offline"));
    makeOwnFolder(fresh);
    EXPECT_EQ(ownFileMode(fresh), 0700);

    // The user's own, left readable by an older version: made 0700.
    const QString open = root.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    // chmod sets the mode exactly, whatever umask the test runs under.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    makeOwnFolder(open);
    EXPECT_EQ(ownFileMode(open), 0700);

    // Made first by someone else (the owner it must have is not this folder's): refused, and
    // left as it is.
    const QString foreign = root.filePath(QStringLiteral("foreign"));
    ASSERT_TRUE(QDir().mkdir(foreign));
    ASSERT_EQ(::chmod(QFile::encodeName(foreign).constData(), 0777), 0);
    // Giving a folder to another user needs privileges, so the test shifts the expected owner by
    // one instead.
    EXPECT_THROW(makeOwnFolder(foreign, currentUser() + 1), OwnFolderError);
    EXPECT_EQ(ownFileMode(foreign), 0777);

    // A link (to a folder of this user's, even) and a file are refused.
    const QString link = root.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(fresh, link));
    EXPECT_THROW(makeOwnFolder(link), OwnFolderError);
    const QString file = root.filePath(QStringLiteral("file"));
    writeOwnFile(file, "x");
    EXPECT_THROW(makeOwnFolder(file), OwnFolderError);
}

TEST(OwnFiles, AFileIsWrittenTheUsersOnlyAlsoOverAnOpenOne)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString path = root.filePath(QStringLiteral("photo.png"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    // Starts readable by others, so writing into the file without changing its mode would fail the
    // 0600 check.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    writeOwnFile(path, "new");
    EXPECT_EQ(ownFileMode(path), 0600);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "new");

    // Parent folders are not created on the way: "none" does not exist, so the write is refused.
    EXPECT_THROW(writeOwnFile(root.filePath(QStringLiteral("none/photo.png")), "x"),
                 OwnFolderError);
}

TEST(OwnFiles, AWorkFolderIsTheUsersAndGoesWithItsObject)
{
    const OwnFilesFolders folders;
    QString path;
    {
        // The inner block ends the life of dir, while path outlives it for the check that the
        // folder is gone.
        const std::unique_ptr<QTemporaryDir> dir = newOwnWorkDir(QStringLiteral("pdf_"));
        path = dir->path();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(ownWorkFolder()).absoluteFilePath());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QStringLiteral("pdf_")));
        EXPECT_EQ(ownFileMode(path), 0700);
        EXPECT_EQ(ownFileMode(ownWorkFolder()), 0700);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(OwnFiles, TheStartUpSweepTakesOnlyStaleWorkOfTheProgram)
{
    // Has to come first, since work and temp take their paths from the environment it sets.
    const OwnFilesFolders folders;
    const QDir work(ownWorkFolder());
    const QDir temp(QDir::tempPath());
    for (const char *name : {"stale_replay", "fresh_pdf"})
        ASSERT_TRUE(work.mkpath(QString::fromLatin1(name) + QStringLiteral("/inner")));
    writeOwnFile(work.filePath(QStringLiteral("stale_replay/inner/photo.png")), "P");
    // Aged last, because adding an entry to a folder renews its time. The photo inside stays new,
    // yet it must go with its folder.
    ageOwnEntry(work.filePath(QStringLiteral("stale_replay")), 2 * 3600);
    for (const char *name : {"tarvik_replay_old", "tarvik_drawing_new", "other_old"})
        ASSERT_TRUE(temp.mkpath(QString::fromLatin1(name)));
    // A loose file, to show that the sweep does not take folders only.
    writeOwnFile(temp.filePath(QStringLiteral("tarvik_drawing_oldXYZ.pdf")), "D");
    for (const char *name : {"tarvik_replay_old", "other_old", "tarvik_drawing_oldXYZ.pdf"})
        ageOwnEntry(temp.filePath(QString::fromLatin1(name)), 2 * 24 * 3600);

    // The three are stale_replay, tarvik_replay_old and tarvik_drawing_oldXYZ.pdf; a folder counts
    // once, whatever it holds. other_old is just as old but lacks the program's prefix, and
    // tarvik_drawing_new has the prefix but is fresh, so both stay.
    EXPECT_EQ(sweepOwnWork(), 3);
    EXPECT_EQ(work.entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("fresh_pdf")});
    EXPECT_EQ(temp.entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("other_old"), QStringLiteral("tarvik_drawing_new")}));
}
