// The files of the demo's photo board (demo/file_elements.json): the document library, the
// stored files by address, and the file element's calls: uploads of pictures with their
// drawings and of recordings, drawing and recording updates, library and equipment documents
// linked, files removed, an element's drawings and a process file's bytes. Each change is
// logged, so a test can count what reached the server.

#include "demo_company.h"

#include "core/json.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tarvik::demo {

using testing::FakeAnswer;
using testing::FakeServer;
using testing::RecordedPart;
using testing::RecordedRequest;

namespace {

// Gives the first part of that name, or null when the request has none. The pointer leads into the
// request's own list, so it may not be kept beyond the request.
const RecordedPart *partNamed(const RecordedRequest &r, const char *name)
{
    for (const RecordedPart &p : r.parts) {
        if (p.name == QLatin1String(name))
            return &p;
    }
    return nullptr;
}

// An absent part and an empty one both read as an empty string, so a caller that must tell them
// apart has to ask partNamed() itself.
QString fieldOf(const RecordedRequest &r, const char *name)
{
    const RecordedPart *p = partNamed(r, name);
    return p ? QString::fromUtf8(p->data) : QString();
}

// Gives -1 for a field that is absent, empty or not a whole number. The routes pass that on to
// their lookups, where it finds nothing as long as the data holds no negative id, so a missing id
// ends in the same refusal as an unknown one.
qint64 intField(const RecordedRequest &r, const char *name)
{
    bool ok = false;
    const qint64 v = fieldOf(r, name).toLongLong(&ok);
    return ok ? v : -1;
}

// The file part of an upload, whichever name it came under.
const RecordedPart *filePart(const RecordedRequest &r)
{
    // The order decides when a request carries several of these parts: "file" wins over "blob",
    // and "blob" over "file_img".
    for (const char *name : {"file", "blob", "file_img"}) {
        if (const RecordedPart *p = partNamed(r, name))
            return p;
    }
    return nullptr;
}

// Judged by the end of the address alone, never by the bytes. The comparison is case-sensitive, so
// "plan.PNG" gets the general binary type.
QByteArray contentTypeOf(const QString &path)
{
    if (path.endsWith(u".pdf"))
        return "application/pdf";
    if (path.endsWith(u".png"))
        return "image/png";
    if (path.endsWith(u".jpg") || path.endsWith(u".jpeg"))
        return "image/jpeg";
    return "application/octet-stream";
}

// A refusal with status 400 whose JSON body carries the text under "message". The text is read as
// UTF-8, which keeps the accents of the French messages.
FakeAnswer badRequest(const char *message)
{
    ValueMap body{{"message", QString::fromUtf8(message)}};
    return FakeAnswer::json(toJson(Value(body)), 400);
}

// Only the last segment of what a client names a file: never a folder of the server's.
QString safeName(const QString &name)
{
    // lastIndexOf() gives -1 for a separator that is absent, so a name with neither starts at -1 +
    // 1 = 0 and is kept whole. With both kinds the later one counts: "a/b\c.png" becomes "c.png".
    QString base = name.mid(qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
    base.replace(QStringLiteral(".."), QStringLiteral("_"));
    // A name that ends in a separator leaves nothing after the cut and gets a fixed name, so the
    // address built from it still has a last segment.
    return base.isEmpty() ? QStringLiteral("fichier") : base;
}

// A one-page PDF that reads `title` (ASCII), its cross-reference table computed, for the
// equipment's notices, which the demo names without storing them.
QByteArray onePagePdf(const QByteArray &title)
{
    // The title goes into a PDF string between parentheses as it is, so it must hold no
    // parenthesis or backslash. The one caller passes "Notice " followed by ASCII letters, digits
    // and hyphens.
    const QByteArray text = "BT /F1 24 Tf 72 760 Td (" + title + ") Tj ET";
    // The place in this list fixes the object's number: the first is object 1, the second object
    // 2, and so on. References such as "2 0 R" rely on it, so inserting or moving an entry means
    // renumbering them. The stream's length is counted from the text, so the text can change
    // freely.
    const QList<QByteArray> objects{
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R"
            " /Resources << /Font << /F1 5 0 R >> >> >>",
            "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text
                    + "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Noted before the object is appended, since the table must point at the object's first
        // byte. The header line takes 9 bytes, so the first offset is 9.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The table counts one entry more than there are objects, because entry 0 is the head of the
    // free list: five objects give "0 6".
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // The format wants entries of exactly 20 bytes, hence the padding and the space before the
    // line end: offset 9 becomes "0000000009 00000 n " plus the newline.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
            + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

// Fills m_library, sent as it stands, and m_storedFiles, which maps an address to decoded bytes. A
// file that cannot be opened, or whose top level is no object, throws with the file's name.
void DemoCompany::readFiles(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("file_elements.json")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("file_elements.json: cannot be read");
    const Value all = parseJson(file.readAll());
    if (!all.isMap())
        throw std::runtime_error("file_elements.json: not an object");
    m_library = all["library"].toList();
    // The contents are base64 text, which is pure ASCII, so Latin-1 loses nothing. The key must be
    // the full address a client will ask for, as lookups compare whole paths.
    for (const auto &[path, content] : all["files"].toMap())
        m_storedFiles.insert(path.toString(), QByteArray::fromBase64(content.toText().toLatin1()));
}

// A file the demo ships on a process (no upload of this run) becomes a drawing once drawn on, as
// an upload's file is one from the start.
bool DemoCompany::adoptProcessFile(qint64 fileId)
{
    for (const Value &p : std::as_const(m_processes)) {
        for (const Value &f : p["processFiles"].toList()) {
            // Both must hold: the file id matches and its bytes are stored. A file that is only
            // named in the data is passed over, and the caller then refuses the update.
            if (f["file"]["id"].toInt() != fileId
                || !m_storedFiles.contains(f["file"]["path"].toText()))
                continue;
            // The key is the file's id, while "id" inside is that of the process's record of it.
            // The two differ, and the update calls look up by the first. The tracks start empty
            // and the caller fills them.
            m_drawings.insert(fileId,
                              ValueMap{{"id", f["id"]},
                                       {"fileId", fileId},
                                       {"metriqueId", f["metriqueId"]},
                                       {"nom", f["file"]["nom"]},
                                       {"path", f["file"]["path"]},
                                       {"tracks", ValueList()}});
            return true;
        }
    }
    return false;
}

// The pointer leads into m_processes, so inserting through it changes the process that later
// requests see. It holds only until that list is changed. Null for an unknown id.
ValueMap *DemoCompany::processById(qint64 id)
{
    for (Value &p : m_processes) {
        if (p["id"].toInt() == id)
            return &p.map();
    }
    return nullptr;
}

QString DemoCompany::storeUpload(const QString &name, const QByteArray &bytes)
{
    // The counter goes up before use, so the first upload of a run lands at
    // "/uploads/47701/<name>". The number keeps two uploads of the same name apart, and the
    // counter is also used for the record ids.
    const QString path = QStringLiteral("/uploads/") + QString::number(47700 + ++m_uploads)
            + QLatin1Char('/') + safeName(name);
    m_storedFiles.insert(path, bytes);
    return path;
}

void DemoCompany::serveFiles(FakeServer &server)
{
    server.route("GET", QStringLiteral("/api/v3/document/get"),
                 [this](const RecordedRequest &r) { return signedIn(r, m_library); });
    // Stored files are served by address, as a file store serves them.
    server.routePrefix("GET", QStringLiteral("/uploads/"), [this](const RecordedRequest &r) {
        const auto found = m_storedFiles.constFind(r.path);
        const QString notices = QStringLiteral("/uploads/documents/");
        // A stored file comes first: a page is made up only for a notice address that holds none.
        if (found == m_storedFiles.cend() && r.path.startsWith(notices)
            && r.path.endsWith(QLatin1String(".pdf"))) {
            QByteArray name;
            // Cuts the folder in front and the four characters of ".pdf" behind, then turns what
            // is not an ASCII letter or digit into a hyphen: "pompe_3.pdf" gives "pompe-3". This
            // keeps the title within what onePagePdf() can take.
            for (const QChar c : r.path.mid(notices.size()).chopped(4)) {
                if (c.isLetterOrNumber() && c.unicode() < 128)
                    name += char(c.unicode());
                else
                    name += '-';
            }
            FakeAnswer answer = FakeAnswer::text(onePagePdf("Notice " + name));
            answer.withHeader("Content-Type", contentTypeOf(r.path));
            return answer;
        }
        if (found == m_storedFiles.cend())
            return FakeAnswer::empty(404);
        FakeAnswer answer = FakeAnswer::text(*found);
        answer.withHeader("Content-Type", contentTypeOf(r.path));
        return answer;
    });
    // The source picture of a drawing, before the drawing itself.
    server.route("POST", QStringLiteral("/api/fichier/uploadAll"),
                 [this](const RecordedRequest &r) {
                     const RecordedPart *part = filePart(r);
                     if (!part)
                         return badRequest("Aucun fichier.");
                     // The answer is a list with one entry, holding the address given by
                     // storeUpload().
                     const QString path = storeUpload(part->fileName, part->data);
                     log("file source stored: " + path.toUtf8());
                     return signedIn(r, ValueList{Value(ValueMap{{"path", path}})});
                 });
    server.route(
            "POST", QStringLiteral("/api/process_detail_fichier/upload"),
            [this](const RecordedRequest &r) {
                const RecordedPart *part = filePart(r);
                ValueMap *process = processById(intField(r, "process_id"));
                // Checked before anything is stored, so a refused upload uses no number and leaves
                // no bytes behind.
                if (!part || !process)
                    return badRequest("Fichier ou processus manquant.");
                const qint64 elementId = intField(r, "metrique_id");
                const QString title = fieldOf(r, "titre");
                const QString path = storeUpload(title, part->data);
                // storeUpload() has already taken a number, so one upload uses two. As the first
                // of a run, its address has 47701, its record id is 47802 and its file id 47902.
                // The second line must not count up again, or the pair would drift apart.
                const qint64 id = 47800 + ++m_uploads;
                const qint64 fileId = 47900 + m_uploads;
                Value tracks;
                // Tracks that cannot be parsed count as none and the upload still goes through,
                // whereas the update call below refuses them.
                try {
                    tracks = parseJson(fieldOf(r, "tracks").toUtf8());
                } catch (const std::exception &) {
                    tracks = ValueList();
                }
                // This is a copy, so the process changes only when the list is put back with
                // insert().
                ValueList files = process->value("processFiles").toList();
                const ValueMap asset{{"id", fileId}, {"nom", title}, {"path", path}};
                files.append(Value(ValueMap{{"id", id},
                                            {"stepId", 0},
                                            {"file", Value(asset)},
                                            {"metriqueId", elementId}}));
                process->insert("processFiles", files);
                // The upload is recorded twice under the same record id: in the process's list,
                // which removal and the bytes call search, and here by file id, which the update
                // and fetch calls search.
                m_drawings.insert(fileId,
                                  ValueMap{{"id", id},
                                           {"fileId", fileId},
                                           {"metriqueId", elementId},
                                           {"nom", title},
                                           {"path", path},
                                           {"tracks", tracks}});
                log("file uploaded: process " + QByteArray::number(process->value("id").toInt())
                    + " element " + QByteArray::number(elementId) + " type "
                    + fieldOf(r, "upload_type").toUtf8() + " name " + title.toUtf8() + " part "
                    + part->name.toUtf8() + " bytes " + QByteArray::number(part->data.size())
                    + " tracks " + QByteArray::number(tracks.toList().size()));
                return signedIn(
                        r,
                        ValueMap{{"id", id}, {"fileId", fileId}, {"nom", title}, {"path", path}});
            });
    server.route("POST", QStringLiteral("/api/process_detail_fichier/update"),
                 [this](const RecordedRequest &r) {
                     const RecordedPart *part = filePart(r);
                     const qint64 fileId = intField(r, "fileId");
                     // Adopted only when a file part came along, so a request refused for lack of
                     // one does not turn a shipped file into a drawing. The test that follows
                     // looks again, as adoption may have failed.
                     if (part && !m_drawings.contains(fileId))
                         adoptProcessFile(fileId);
                     if (!part || !m_drawings.contains(fileId))
                         return badRequest("Fichier inconnu.");
                     // The entry is known to exist here; on an unknown id the brackets would
                     // quietly create an empty one. The new bytes replace the old at the same
                     // address, so links to the file keep working.
                     ValueMap &drawing = m_drawings[fileId];
                     m_storedFiles.insert(drawing.value("path").toText(), part->data);
                     try {
                         drawing.insert("tracks", parseJson(fieldOf(r, "tracks").toUtf8()));
                     } catch (const std::exception &) {
                         return badRequest("Tracés illisibles.");
                     }
                     log("file drawing updated: " + QByteArray::number(fileId) + " bytes "
                         + QByteArray::number(part->data.size()));
                     return signedIn(r, Value(drawing));
                 });
    server.route("POST", QStringLiteral("/api/process_detail_fichier/recorder/update"),
                 [this](const RecordedRequest &r) {
                     const RecordedPart *part = filePart(r);
                     // This call names the file "fichierId", not "fileId" as the drawing update
                     // does. It adopts nothing: the file must have been uploaded in this run, or
                     // adopted by an earlier drawing update.
                     const qint64 fileId = intField(r, "fichierId");
                     if (!part || !m_drawings.contains(fileId))
                         return badRequest("Enregistrement inconnu.");
                     const ValueMap &drawing = m_drawings[fileId];
                     m_storedFiles.insert(drawing.value("path").toText(), part->data);
                     log("file recording updated: " + QByteArray::number(fileId) + " bytes "
                         + QByteArray::number(part->data.size()));
                     return signedIn(r,
                                     ValueMap{{"id", drawing.value("id")},
                                              {"fileId", fileId},
                                              {"nom", drawing.value("nom")},
                                              {"path", drawing.value("path")}});
                 });
    // An element's files with their drawings: /fetch/<process>/<step order>/<element>.
    const QString fetch = QStringLiteral("/api/process_detail_fichier/fetch/");
    server.routePrefix("GET", fetch, [this, fetch](const RecordedRequest &r) {
        const QStringList parts = r.path.mid(fetch.size()).split(u'/');
        // Only the third segment counts: "12/3/88" looks for element 88 whatever the process and
        // step. A path of another shape gives -1.
        const qint64 elementId = parts.size() == 3 ? parts.at(2).toLongLong() : -1;
        ValueList out;
        // The hash has no fixed order, so the drawings may come in another order than they were
        // uploaded.
        for (const ValueMap &d : std::as_const(m_drawings)) {
            if (d.value("metriqueId").toInt() == elementId)
                out.append(Value(d));
        }
        return signedIn(r, out);
    });
    server.route("POST", QStringLiteral("/api/v3/process_file/upload"),
                 [this](const RecordedRequest &r) {
                     ValueMap *process = processById(intField(r, "processId"));
                     const qint64 fileId = intField(r, "fileId");
                     Value asset;
                     // A document of the library or of an equipment.
                     for (const Value &d : std::as_const(m_library)) {
                         if (d["file"]["id"].toInt() == fileId)
                             asset = d["file"];
                     }
                     // The equipment documents are searched only when the library had no match,
                     // and the loop stops at the first equipment that gives one.
                     for (auto it = m_documents.cbegin();
                          asset.isNull() && it != m_documents.cend(); ++it) {
                         for (const Value &d : it.value()) {
                             if (d["file"].isMap() && d["file"]["id"].toInt() == fileId)
                                 asset = d["file"];
                         }
                     }
                     if (!process || asset.isNull())
                         return badRequest("Document ou processus inconnu.");
                     // One number is enough, as no bytes are stored: the record points to the
                     // document's own file and address. Linking a document twice makes two records
                     // with different ids, each removable alone.
                     const qint64 id = 47800 + ++m_uploads;
                     const ValueMap file{{"id", id},
                                         {"stepId", intField(r, "stepId")},
                                         {"file", asset},
                                         {"metriqueId", intField(r, "metriqueId")}};
                     ValueList files = process->value("processFiles").toList();
                     files.append(Value(file));
                     process->insert("processFiles", files);
                     log("file linked: document " + QByteArray::number(fileId) + " as "
                         + QByteArray::number(id));
                     return signedIn(r, ValueMap{{"content", Value(file)}});
                 });
    const QString remove = QStringLiteral("/api/v3/process_file/remove/");
    server.routePrefix("DELETE", remove, [this, remove](const RecordedRequest &r) {
        bool ok = false;
        const qint64 id = r.path.mid(remove.size()).toLongLong(&ok);
        // The address names the record but not its process, so each process is tried until one
        // holds it. Comparing the sizes tells whether the filter removed something.
        for (Value &p : m_processes) {
            ValueList files = p["processFiles"].toList();
            const qsizetype before = files.size();
            files.removeIf([id](const Value &f) { return f["id"].toInt() == id; });
            if (files.size() == before)
                continue;
            p.map().insert("processFiles", files);
            log("file removed: " + QByteArray::number(id));
            return signedIn(r, ValueMap{{"content", id}});
        }
        // 404 when the id is a number that no process holds, 400 when it is not a number.
        return FakeAnswer::json(QByteArray(R"({"message": "Fichier introuvable."})"),
                                ok ? 404 : 400);
    });
    // A process file's bytes: /api/process_detail_fichiers/<id>/file.
    const QString bytes = QStringLiteral("/api/process_detail_fichiers/");
    server.routePrefix("GET", bytes, [this, bytes](const RecordedRequest &r) {
        // Takes what stands before the next slash: "47802/file" gives 47802. This is the record's
        // id, not the file's.
        const qint64 id = r.path.mid(bytes.size()).section(u'/', 0, 0).toLongLong();
        for (const Value &p : std::as_const(m_processes)) {
            for (const Value &f : p["processFiles"].toList()) {
                if (f["id"].toInt() != id)
                    continue;
                const QString path = f["file"]["path"].toText();
                // signedIn() answers a Value, not raw bytes, so the session is looked up by hand.
                // session() needs an answer to work on, and this one is thrown away; signedIn() is
                // called only for its 401.
                FakeAnswer cookies;
                if (!session(r, cookies).user)
                    return signedIn(r, Value());
                // An address with no stored bytes gives an empty body here, not a 404.
                FakeAnswer answer = FakeAnswer::text(m_storedFiles.value(path));
                answer.withHeader("Content-Type", contentTypeOf(path));
                return answer;
            }
        }
        return FakeAnswer::empty(404);
    });
}

} // namespace tarvik::demo
