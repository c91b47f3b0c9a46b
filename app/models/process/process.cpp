#include "models/process/process.h"

#include "core/json_reader.h"
#include "core/utils/date_utils.h"
#include "database/stored_fields.h"

namespace tarvik {

namespace {

ValueMap mapOrEmpty(const ValueMap &json, const char *key)
{
    const Value &v = json.value(key);
    return v.isMap() ? v.toMap() : ValueMap();
}

std::optional<QString> textOrNone(const ValueMap &json, const char *key)
{
    const Value &v = json.value(key);
    return v.isText() ? std::optional<QString>(v.toText()) : std::nullopt;
}

bool isEmptyValue(const Value &v)
{
    return v.isNull() || (v.isMap() && v.toMap().isEmpty()) || (v.isList() && v.toList().isEmpty())
            || (v.isText() && v.toText().isEmpty());
}

SignatureGroups readSignatures(const ValueMap &json)
{
    SignatureGroups groups;
    const Value &v = json.value("signatures");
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

Process Process::fromJson(const ValueMap &json)
{
    Process p;
    p.processSteps = json::optional<QList<ProcessStep>>(json, "etapes", {});
    bool gamme = false;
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
        if (!detail.value("id").isNull())
            p.processDetails.append(ProcessDetail::fromJson(detail));
    }

    const Value &status = json.value("status");
    if (status.isMap()) {
        p.status = json::maybe<QString>(status.toMap(), "desc");
        p.lastStatus = status.toMap();
    } else {
        p.lastStatus = ValueMap();
    }
    p.startDate = textOrNone(json, "dateDebut");
    p.endDate = textOrNone(json, "dateFin");
    p.signatures = readSignatures(json);
    p.references = json.value("references").isList()
            ? json::required<QList<Metric>>(json, "references")
            : QList<Metric>();

    p.updatedAt = json::maybe<QString>(json, {"lastUpdatedAt", "lastModifyAt"});
    const std::optional<QDateTime> updated = parseDate(p.updatedAt);
    p.updatedAtDate = formatDate(updated, QStringLiteral("dd/MM/yy"));
    p.updatedAtTime = formatDate(updated, QStringLiteral("HH:mm"));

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
    p.trackId = json::optional<qint64>(json, "trackId", p.id);
    p.key = json::optional<QString>(json, "key", QString::number(p.id));
    p.parentKey = json::maybe<QString>(json, "parentKey");
    p.parentIds = json::maybe<ValueList>(json, "parentIds");
    p.pdf = json::maybe<ValueList>(json, "pdf");
    return p;
}

ValueMap Process::toJson() const
{
    return ValueMap{{"id", id}, {"nomProcess", number}};
}

Process Process::copyWith(const Changes &c) const
{
    Process p = *this;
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
    p.totalPage = 0;
    return p;
}

Process Process::derived(const ProcessDisplayServices &services) const
{
    const ProcessReturnStatus displayStatus = services.getStatus(*this);
    Changes c;
    c.status = displayStatus.label;
    c.color = services.getColorWithStatus(*this, displayStatus);
    c.rawDataDetail = services.mappingDetails(*this);
    return copyWith(c);
}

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

void ProcessAdapter::writeFields(BinaryWriter &out, const Process &e, const TypeCodec &codec) const
{
    RecordWriter w(out, codec, 42);
    w.field(0, e.id);
    w.field(1, e.name);
    w.field(2, e.number);
    w.field(3, e.startDate);
    w.field(4, e.endDate);
    w.field(5, e.status);
    w.field(6, e.color);
    w.field(7, e.equipment);
    w.field(8, e.workflow);
    w.field(9, e.processStatus);
    w.field(10, e.processDetails);
    w.field(11, e.processFiles);
    w.field(12, e.processModel);
    w.field(13, e.rawData);
    w.field(14, e.processSteps);
    w.field(15, e.pageId);
    w.field(16, e.version);
    w.field(17, e.parentId);
    w.field(18, e.level);
    w.field(19, e.processAuthorities);
    w.field(20, e.updatedAt);
    w.field(21, e.updatedBy);
    w.field(22, e.isGammeDeReleves);
    w.field(23, e.updatedAtDate);
    w.field(24, e.updatedAtTime);
    w.field(25, e.totalPage);
    w.field(26, e.idx);
    w.field(27, e.lastStatus);
    w.field(28, e.etatEtapes);
    w.field(29, e.lastValidateAt);
    w.field(30, e.lastValidateBy);
    w.field(31, e.references);
    w.field(32, e.userCreated);
    w.field(33, e.lastUpdatedUser);
    w.field(34, e.processValidators);
    w.field(35, e.preparateur);
    w.field(36, e.trackId);
    w.field(37, e.rawDataDetail);
    w.field(38, e.key);
    w.field(39, e.parentKey);
    w.field(40, e.parentIds);
    w.field(41, e.pdf);
}

Process ProcessAdapter::readFields(const RecordReader &f) const
{
    Process p;
    p.id = stored::required<qint64>(f, 0);
    p.name = stored::optional<QString>(f, 1);
    p.number = stored::required<QString>(f, 2);
    p.startDate = stored::optional<QString>(f, 3);
    p.endDate = stored::optional<QString>(f, 4);
    p.status = stored::optional<QString>(f, 5);
    p.color = stored::optional<QString>(f, 6);
    p.equipment = stored::optional<Equipment>(f, 7);
    p.workflow = stored::required<Workflow>(f, 8);
    p.processStatus = stored::optional<ProcessStatus>(f, 9);
    p.processDetails = stored::required<QList<ProcessDetail>>(f, 10);
    p.processFiles = stored::required<QList<ProcessFile>>(f, 11);
    p.processModel = stored::any(f, 12);
    p.rawData = stored::required<ValueMap>(f, 13);
    p.processSteps = stored::required<QList<ProcessStep>>(f, 14);
    p.pageId = stored::optional<qint64>(f, 15);
    p.version = stored::optional<qint64>(f, 16);
    p.parentId = stored::optional<qint64>(f, 17);
    p.level = stored::required<qint64>(f, 18);
    p.processAuthorities = stored::required<QList<ProcessAuthorization>>(f, 19);
    p.updatedAt = stored::optional<QString>(f, 20);
    p.updatedBy = stored::optional<QString>(f, 21);
    p.isGammeDeReleves = stored::optional<bool>(f, 22);
    p.updatedAtDate = stored::optional<QString>(f, 23);
    p.updatedAtTime = stored::optional<QString>(f, 24);
    p.totalPage = stored::optional<qint64>(f, 25);
    p.idx = stored::optional<qint64>(f, 26);
    p.lastStatus = stored::optional<ValueMap>(f, 27);
    p.etatEtapes = stored::optional<ValueList>(f, 28);
    p.lastValidateAt = stored::optional<QString>(f, 29);
    p.lastValidateBy = stored::optional<QString>(f, 30);
    p.references = stored::optional<QList<Metric>>(f, 31);
    p.userCreated = stored::optional<User>(f, 32);
    p.lastUpdatedUser = stored::optional<User>(f, 33);
    p.processValidators = stored::optional<QList<std::optional<User>>>(f, 34);
    p.preparateur = stored::optional<QString>(f, 35);
    p.trackId = stored::optional<qint64>(f, 36);
    p.rawDataDetail = stored::required<ValueMap>(f, 37);
    p.key = stored::optional<QString>(f, 38);
    p.parentKey = stored::optional<QString>(f, 39);
    p.parentIds = stored::optional<ValueList>(f, 40);
    p.pdf = stored::optional<ValueList>(f, 41);
    // Not stored: back empty, as a process read from the server would have them.
    p.signatures = SignatureGroups();
    p.gammeImages = ValueList();
    p.usersPointedGamme = ValueList();
    return p;
}

} // namespace tarvik
