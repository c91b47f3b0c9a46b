/*
 * Checks two sets of rules for files attached to a process, with no dialog, browser or disk
 * access. The first picks the files of one form element out of all the process's files and says
 * whether the element starts filled. The second turns a path, a local flag and the first bytes of
 * the file into a decision: one of the app's viewers, the browser, the system launcher or a
 * refusal with its reason. The tables list input and expected result side by side, so a new rule
 * is covered by adding a row.
 */
#include "modules/process_form/file_upload_rules.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {

// The asset id is ten times the file id, so a mix-up of the two shows in the results. An empty
// elementId makes a file that belongs to no element.
ProcessFile uploadedFile(qint64 id, std::optional<qint64> elementId)
{
    ProcessFile f;
    f.id = id;
    f.metriqueId = elementId;
    f.file = Asset{id * 10, QStringLiteral("f%1.png").arg(id), QStringLiteral("/f.png"), false};
    return f;
}

QList<qint64> idsOf(const QList<ProcessFile> &files)
{
    QList<qint64> ids;
    for (const ProcessFile &f : files)
        ids.append(f.id);
    return ids;
}

} // namespace

TEST(FileUploadRules, ElementListsAndCountsOnlyItsOwnFilesNewestFirst)
{
    // The order is mixed on purpose: element 7 owns 3, 12 and 4, which must come back as 12, 4, 3,
    // highest id first. File 5 has no element and must not appear under any of those tested.
    const QList<ProcessFile> process = {uploadedFile(3, 7), uploadedFile(9, 8), uploadedFile(12, 7),
                                        uploadedFile(5, std::nullopt), uploadedFile(4, 7)};
    struct Case
    {
        qint64 element;
        QList<qint64> listed;
        bool filled;
    };
    const Case cases[] = {
            {7, {12, 4, 3}, true},
            {8, {9}, true},
            // the process has files, none of this element: a mandatory element stays empty
            {99, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        EXPECT_EQ(idsOf(elementFiles(process, c.element)), c.listed);
        EXPECT_EQ(fileUploadStartsFilled(process, c.element), c.filled);
    }
    EXPECT_FALSE(fileUploadStartsFilled({}, 7));
}

TEST(FileUploadRules, TappedFileOpensOnlyWhereNothingRuns)
{
    using K = FileOpenKind;
    using R = FileOpenRefusal;
    // The address has a path of its own, yet a file path starting with a slash is resolved from
    // the root of the host, so /api/ does not appear in the expected result.
    const QUrl server(QStringLiteral("https://tarvik.example.com/api/"));
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x7F escape. The length is given so that exactly six bytes are taken.
    const QByteArray elf("\x7F"
                         "ELF\x02\x01",
                         6);
    struct Case
    {
        const char *path;
        bool isLocal;
        QByteArray head;
        K kind;
        R refusal;
        const char *url; // what reaches the browser or the launcher
    };
    // Remote rows turn on the address: scheme, host and port must match the server. Capitals in
    // the host make no difference, and port 443 equals the https default, but 8443 or plain http
    // is refused. The file type is not held against them, so an .exe on the server still goes to
    // the browser. Local rows turn on the name and the first bytes: docx passes and docm does not,
    // a trailing dot or space is refused, and so is .docx with nothing before it. A known ending
    // does not help when the first bytes are those of a program or script.
    const Case cases[] = {
            // the app's own viewers
            {"/demo/files/plan.png", false, {}, K::ViewPage, R::None, ""},
            {"https://other.example.org/x.pdf", false, {}, K::ViewPage, R::None, ""},
            {"/data/queue/photo.jpg", true, {}, K::ViewPage, R::None, ""},
            {"/demo/files/note.mp3", false, {}, K::AudioPlayer, R::None, ""},
            {"/data/queue/report.pdf", true, {}, K::Refused, R::CannotOpen, ""},
            {"", false, {}, K::Refused, R::NoAddress, ""},
            // addresses: the company server only
            {"/demo/files/devis.docx",
             false,
             {},
             K::Browser,
             R::None,
             "https://tarvik.example.com/demo/files/devis.docx"},
            {"https://TARVIK.example.com:443/f/tool.exe",
             false,
             {},
             K::Browser,
             R::None,
             "https://tarvik.example.com:443/f/tool.exe"},
            {"https://tarvik.example.com.evil.org/f.docx",
             false,
             {},
             K::Refused,
             R::NotOnServer,
             ""},
            {"https://tarvik.example.com@evil.org/f.docx",
             false,
             {},
             K::Refused,
             R::NotOnServer,
             ""},
            {"//evil.org/f.docx", false, {}, K::Refused, R::NotOnServer, ""},
            {"http://tarvik.example.com/f.docx", false, {}, K::Refused, R::NotOnServer, ""},
            {"https://tarvik.example.com:8443/f.docx", false, {}, K::Refused, R::NotOnServer, ""},
            {"file:///etc/passwd", false, {}, K::Refused, R::UnsafeScheme, ""},
            {"javascript:alert(1)", false, {}, K::Refused, R::UnsafeScheme, ""},
            {"JavaScript:alert(1)", false, {}, K::Refused, R::UnsafeScheme, ""},
            // local files: known document and media types only
            {"/data/queue/devis.docx",
             true,
             {},
             K::SystemLauncher,
             R::None,
             "file:///data/queue/devis.docx"},
            {"/data/queue/scan.PDF",
             true,
             {},
             K::SystemLauncher,
             R::None,
             "file:///data/queue/scan.PDF"},
            {"/data/queue/clip.MP4",
             true,
             {},
             K::SystemLauncher,
             R::None,
             "file:///data/queue/clip.MP4"},
            {"/data/queue/mesures.csv", true, "date;valeur\n", K::SystemLauncher, R::None,
             "file:///data/queue/mesures.csv"},
            {"/data/queue/report.pdf.exe", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/setup.EXE", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/tool.exe.", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/devis.docx.", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/devis.docx ", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/run.sh", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/start.bat", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/app.desktop", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/lib.jar", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/app.apk", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/page.js", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/tool.py", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/macro.docm", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/README", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/.docx", true, {}, K::Refused, R::UnsafeType, ""},
            {"/data/queue/notes.txt", true, "#!/bin/sh\nrm -rf ~\n", K::Refused, R::UnsafeType, ""},
            {"/data/queue/devis.docx", true, elf, K::Refused, R::UnsafeType, ""},
            {"/data/queue/devis.docx", true, "MZ\x90", K::Refused, R::UnsafeType, ""},
            {"/data/queue/fdp.exe\u202E.docx", true, {}, K::Refused, R::UnsafeType, ""},
            {"file:///data/queue/devis.docx", true, {}, K::Refused, R::UnsafeScheme, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // The path is decoded as UTF-8 because one row contains U+202E, a character that reverses
        // how the text after it is displayed.
        const FileOpenDecision d
                = fileOpenDecision({QString::fromUtf8(c.path), c.isLocal, c.head}, server);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.refusal, c.refusal);
        // The address is filled only for the browser and the launcher; for the app's own viewers
        // and for refusals it stays empty.
        EXPECT_EQ(d.url.toString(), QString::fromUtf8(c.url));
        // Every refusal reason in the table must have a text for the user, and a decision without
        // refusal must have none.
        EXPECT_EQ(fileOpenRefusalText(d.refusal).isEmpty(), c.refusal == R::None);
    }
}

TEST(FileUploadRules, NoServerAddressOpensNothingInTheBrowser)
{
    // With no server address there is no host to compare with, so even a plain path that opens in
    // the browser elsewhere is refused as not on the server.
    const FileOpenDecision d
            = fileOpenDecision({QStringLiteral("/demo/f.docx"), false, {}}, QUrl());
    EXPECT_EQ(d.kind, FileOpenKind::Refused);
    EXPECT_EQ(d.refusal, FileOpenRefusal::NotOnServer);
}
