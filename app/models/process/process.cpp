/*
 * Builds a process from a server answer, derives its display values, makes changed copies,
 * compares processes and stores them. Parsing fills the record and computes a few members from
 * others, such as the routine flag and the fallback key. The derived method asks the display
 * services for a status, a colour and detail data, then passes them through copyWith like other
 * changes. Storage goes by numbered fields, with a custom writer that omits the routine images
 * when there are none. The members that are not stored get their empty values from blank.
 */
#include "models/process/process.h"

#include "core/json_reader.h"
#include "core/utils/date_utils.h"
#include "database/declared_fields.h"
#include "database/out_of_line_field.h"

namespace tarvik {

namespace {

// A value of another kind gives an empty map instead of a type error, so one odd key does not fail
// the whole process.
ValueMap mapOrEmpty(const ValueMap &json, const char *key)
{
    const Value &v = json.value(key);
    return v.isMap() ? v.toMap() : ValueMap();
}

// A number or an object gives unset, and the text itself is not checked to be a date.
std::optional<QString> textOrNone(const ValueMap &json, const char *key)
{
    const Value &v = json.value(key);
    return v.isText() ? std::optional<QString>(v.toText()) : std::nullopt;
}

// Returns the signatures grouped by the text of their key. A group whose list is null gets no
// entry at all, so a lookup must allow for a missing group as well as an empty one.
SignatureGroups readSignatures(const ValueMap &json)
{
    SignatureGroups groups;
    const Value &v = json.value("signatures");
    // Tested ahead of the map conversion, so an empty value is not passed to it.
    if (isEmptyValue(v))
        return groups;
    for (const auto &[key, list] : json::convert<ValueMap>(v, "signatures")) {
        if (list.isNull())
            continue;
        groups.insert(key.toString(), json::convert<QList<SignatureModel>>(list, "signatures"));
    }
    return groups;
}

} // namespace

// The order matters in places: the routine flag needs the steps, and trackId and key fall back on
// the id, so they are read after it.
Process Process::fromJson(const ValueMap &json)
{
    Process p;
    p.processSteps = json::optional<QList<ProcessStep>>(json, "etapes", {});
    bool gamme = false;
    // One flagged step is enough: flags false, true, false give true. The flag must be a real
    // bool, so the text "true" does not count.
    for (const ProcessStep &step : p.processSteps) {
        const Value &flag = step.config.toMap().value("isGammeDeReleves");
        gamme = gamme || (flag.isBool() && flag.toBool());
    }
    p.isGammeDeReleves = gamme;
    p.processFiles = json::optional<QList<ProcessFile>>(json, "processFiles", {});
    p.processAuthorities = json::optional<QList<ProcessAuthorization>>(json, "authorities", {});
    p.rawData = mapOrEmpty(json, "rawData");
    p.refData = mapOrEmpty(json, "refData");
    p.rawDataDetail = mapOrEmpty(json, "rawDataDetail");
    p.processStatus = json::maybe<ProcessStatus>(json, "processStatus");

    for (const Value &item : json::optional<ValueList>(json, "processDetails", {})) {
        const ValueMap detail = json::convert<ValueMap>(item, "processDetails");
        // Details without an id are dropped before they reach ProcessDetail::fromJson.
        if (!detail.value("id").isNull())
            p.processDetails.append(ProcessDetail::fromJson(detail));
    }

    const Value &status = json.value("status");
    // The object gives the status label and is also kept whole in lastStatus. Any other value
    // leaves the label as built and lastStatus as an empty map, not unset. The label may later be
    // replaced by derived.
    if (status.isMap()) {
        p.status = json::maybe<QString>(status.toMap(), "desc");
        p.lastStatus = status.toMap();
    } else {
        p.lastStatus = ValueMap();
    }
    p.startDate = textOrNone(json, "dateDebut");
    p.endDate = textOrNone(json, "dateFin");
    p.signatures = readSignatures(json);
    // Anything but a list, including an absent key, gives no references and no error.
    p.references = json.value("references").isList()
            ? json::required<QList<Metric>>(json, "references")
            : QList<Metric>();

    p.updatedAt = json::maybe<QString>(json, {"lastUpdatedAt", "lastModifyAt"});
    // The raw text stays in updatedAt and is parsed once for both display texts. A parsed time of
    // quarter past two in the afternoon gives "14:15".
    const std::optional<QDateTime> updated = parseDate(p.updatedAt);
    p.updatedAtDate = formatDate(updated, QStringLiteral("dd/MM/yy"));
    p.updatedAtTime = formatDate(updated, QStringLiteral("HH:mm"));

    // The member holds optional users, so each parsed user is wrapped; none of the entries added
    // here is unset.
    QList<std::optional<User>> validators;
    for (const User &u : json::optional<QList<User>>(json, "processValidators", {}))
        validators.append(u);
    p.processValidators = validators;

    p.id = json::required<qint64>(json, "id");
    p.name = json::maybe<QString>(json, "nomCourt");
    p.color = json::maybe<QString>(json, "color");
    // A process without a number shows none rather than the text "null".
    const Value &number = json.value("nomProcess");
    p.number = number.isNull() ? QString() : number.textForm();
    p.workflow = json::required<Workflow>(json, "processModele");
    p.pageId = json::maybe<qint64>(json, {"pageId", "tableauId"});
    p.version = json::maybe<qint64>(json, "version");
    p.parentId = json::maybe<qint64>(json, "parentId");
    p.level = json::optional<qint64>(json, "niveau", 0);
    p.updatedBy = json::maybe<QString>(json, "lastUpdatedBy");
    p.lastValidateBy = json::optional<QString>(json, "lastValidateBy", QString());
    p.lastValidateAt = json::maybe<QString>(json, "lastValidateAt");
    p.totalPage = json::optional<qint64>(json, "totalPage", 0);
    p.idx = json::optional<qint64>(json, "idx", 0);
    p.etatEtapes = json::optional<ValueList>(json, "etatEtapes", {});
    p.gammeImages = json::optional<ValueList>(json, "gammeImages", {});
    p.usersPointedGamme = json::optional<ValueList>(json, "usersPointedGamme", {});
    p.userCreated = json::maybe<User>(json, "userCreated");
    p.lastUpdatedUser = json::maybe<User>(json, "lastUpdatedUser");
    p.preparateur = json::maybe<QString>(json, "preparateur");
    // Without its own value the tracking id is the process id, and the key below is that id as
    // text: id 42 gives 42 and "42".
    p.trackId = json::optional<qint64>(json, "trackId", p.id);
    p.key = json::optional<QString>(json, "key", QString::number(p.id));
    p.parentKey = json::maybe<QString>(json, "parentKey");
    p.parentIds = json::maybe<ValueList>(json, "parentIds");
    p.pdf = json::maybe<ValueList>(json, "pdf");
    return p;
}

// Writes a short reference, not the full process: the result cannot be fed back to fromJson, which
// requires "processModele".
ValueMap Process::toJson() const
{
    return ValueMap{{"id", id}, {"nomProcess", number}};
}

// Starts from a full copy, so members that Changes does not offer, such as version or preparateur,
// are carried over as they are.
Process Process::copyWith(const Changes &c) const
{
    Process p = *this;
    // An unset change leaves the field alone, so this helper cannot clear an optional member.
    auto take = [](auto &field, const auto &change) {
        if (change)
            field = *change;
    };
    take(p.id, c.id);
    take(p.workflow, c.workflow);
    take(p.number, c.number);
    take(p.name, c.name);
    take(p.startDate, c.startDate);
    take(p.endDate, c.endDate);
    take(p.status, c.status);
    take(p.color, c.color);
    take(p.equipment, c.equipment);
    take(p.processStatus, c.processStatus);
    take(p.processDetails, c.processDetails);
    take(p.processFiles, c.processFiles);
    take(p.processSteps, c.processSteps);
    take(p.processAuthorities, c.processAuthorities);
    take(p.rawData, c.rawData);
    take(p.refData, c.refData);
    take(p.processModel, c.processModel);
    take(p.pageId, c.pageId);
    // The forced form assigns the parent even when none is given, which is how a process is
    // detached from it. With parent 7 and no parent in the changes, the copy keeps 7 normally and
    // has none when forced. The flag affects this one member.
    if (c.isForceUpdate)
        p.parentId = c.parentId;
    else
        take(p.parentId, c.parentId);
    take(p.level, c.level);
    take(p.updatedAt, c.updatedAt);
    take(p.updatedBy, c.updatedBy);
    take(p.lastValidateAt, c.lastValidateAt);
    take(p.lastValidateBy, c.lastValidateBy);
    take(p.signatures, c.signatures);
    take(p.rawDataDetail, c.rawDataDetail);
    take(p.lastStatus, c.lastStatus);
    take(p.gammeImages, c.gammeImages);
    take(p.usersPointedGamme, c.usersPointedGamme);
    take(p.references, c.references);
    take(p.userCreated, c.userCreated);
    take(p.lastUpdatedUser, c.lastUpdatedUser);
    take(p.etatEtapes, c.etatEtapes);
    take(p.parentKey, c.parentKey);
    take(p.key, c.key);
    take(p.pdf, c.pdf);
    // The page count restarts at 0 in each copy, even when no change is given. Since equality
    // compares it, a copy of a process with 3 pages differs from its source.
    p.totalPage = 0;
    return p;
}

// The status is computed first because the colour depends on it. All three services receive the
// process as it was before the changes, so the detail mapping still sees the old label and colour.
// The current process is left untouched.
Process Process::derived(const ProcessDisplayServices &services) const
{
    const ProcessReturnStatus displayStatus = services.getStatus(*this);
    Changes c;
    c.status = displayStatus.label;
    c.color = services.getColorWithStatus(*this, displayStatus);
    c.rawDataDetail = services.mappingDetails(*this);
    return copyWith(c);
}

// The equipment, version, processModel, processDetails, processValidators and the two formatted
// update texts are not compared. A change limited to those gives equal processes, so do not rely
// on this operator to detect it.
bool operator==(const Process &a, const Process &b)
{
    return a.id == b.id && a.name == b.name && a.number == b.number && a.startDate == b.startDate
            && a.endDate == b.endDate && a.status == b.status && a.color == b.color
            && a.workflow == b.workflow && a.processStatus == b.processStatus
            && a.processSteps == b.processSteps && a.processFiles == b.processFiles
            && a.processAuthorities == b.processAuthorities && a.rawData == b.rawData
            && a.refData == b.refData && a.pageId == b.pageId && a.parentId == b.parentId
            && a.level == b.level && a.updatedAt == b.updatedAt && a.updatedBy == b.updatedBy
            && a.lastValidateAt == b.lastValidateAt && a.lastValidateBy == b.lastValidateBy
            && a.signatures == b.signatures && a.isGammeDeReleves == b.isGammeDeReleves
            && a.rawDataDetail == b.rawDataDetail && a.totalPage == b.totalPage && a.idx == b.idx
            && a.lastStatus == b.lastStatus && a.etatEtapes == b.etatEtapes
            && a.gammeImages == b.gammeImages && a.usersPointedGamme == b.usersPointedGamme
            && a.references == b.references && a.userCreated == b.userCreated
            && a.lastUpdatedUser == b.lastUpdatedUser && a.preparateur == b.preparateur
            && a.trackId == b.trackId && a.key == b.key && a.parentKey == b.parentKey
            && a.parentIds == b.parentIds && a.pdf == b.pdf;
}

// The writer puts the index in front of each value, so renumbering a member would break existing
// records. Members without an entry, such as signatures and usersPointedGamme, are not written.
// The last entry uses orDefault because its index can be absent from a record.
template<>
struct stored::Declared<Process>
{
    static constexpr Fields fields{
            field(0, &Process::id),
            field(1, &Process::name),
            field(2, &Process::number),
            field(3, &Process::startDate),
            field(4, &Process::endDate),
            field(5, &Process::status),
            field(6, &Process::color),
            field(7, &Process::equipment),
            field(8, &Process::workflow),
            field(9, &Process::processStatus),
            field(10, &Process::processDetails),
            field(11, &Process::processFiles),
            any(12, &Process::processModel),
            field(13, &Process::rawData),
            field(14, &Process::processSteps),
            field(15, &Process::pageId),
            field(16, &Process::version),
            field(17, &Process::parentId),
            field(18, &Process::level),
            field(19, &Process::processAuthorities),
            field(20, &Process::updatedAt),
            field(21, &Process::updatedBy),
            field(22, &Process::isGammeDeReleves),
            field(23, &Process::updatedAtDate),
            field(24, &Process::updatedAtTime),
            field(25, &Process::totalPage),
            field(26, &Process::idx),
            field(27, &Process::lastStatus),
            field(28, &Process::etatEtapes),
            field(29, &Process::lastValidateAt),
            field(30, &Process::lastValidateBy),
            field(31, &Process::references),
            field(32, &Process::userCreated),
            field(33, &Process::lastUpdatedUser),
            field(34, &Process::processValidators),
            field(35, &Process::preparateur),
            field(36, &Process::trackId),
            field(37, &Process::rawDataDetail),
            field(38, &Process::key),
            field(39, &Process::parentKey),
            field(40, &Process::parentIds),
            field(41, &Process::pdf),
            // Routine images, local ones among them, must outlive a reload of the process.
            orDefault(42, &Process::gammeImages),
    };
    // Not stored (routine images: when there are none): back empty, as a process read from the
    // server would have them.
    static Process blank()
    {
        // These are set to empty rather than left unset because equality tells the two apart.
        Process p;
        p.signatures = SignatureGroups();
        p.gammeImages = ValueList();
        p.usersPointedGamme = ValueList();
        return p;
    }
};
// The routine images are written only when there are some, so a process without them keeps
// the 42-field record that every earlier store wrote and read.
template<>
void stored::detail::writeEntity<Process>(BinaryWriter &out, const Process &entity,
                                          const TypeCodec &codec)
{
    constexpr const auto &fields = Declared<Process>::fields;
    // Unset and empty image lists are treated alike: neither is written.
    const bool images = entity.gammeImages && !entity.gammeImages->isEmpty();
    // The list has 43 entries, so the leading count is 43 with images and 42 without. It must
    // match the number of entries that follow.
    out.u8(quint8(images ? fields.size : fields.size - 1));
    const auto one = [&](const auto &f) {
        // This test and the count above belong together: skipping an entry without lowering the
        // count would leave a record that announces more values than it holds. The literal is the
        // index of gammeImages and must follow it if it moves.
        if (!images && f.index == 42)
            return;
        out.u8(quint8(f.index));
        // The reference and const must be stripped from the type of f before its nested StoredKind
        // can be named.
        writeKind<typename std::remove_cvref_t<decltype(f)>::StoredKind>(out, codec,
                                                                         entity.*(f.member));
    };
    // The comma fold runs from left to right, so the entries are written in the order of the list,
    // with the images last.
    std::apply([&](const auto &...f) { (one(f), ...); }, fields.list);
}

// Must follow the writeEntity specialization: C++ requires a specialization to be declared before
// the first use that would instantiate the general template.
template class DeclaredAdapter<Process>;

} // namespace tarvik
