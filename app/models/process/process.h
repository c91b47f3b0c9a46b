#pragma once

#include "core/out_of_line.h"
#include "core/value.h"
#include "database/declared_fields.h"
#include "models/equipment/equipment.h"
#include "models/people/user.h"
#include "models/process/metric.h"
#include "models/process/process_parts.h"
#include "models/process/process_step.h"
#include "models/process/workflow.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace tarvik {

struct Process;

// The process services that compute a process's display fields; given to `Process::derived`.
class ProcessDisplayServices
{
public:
    virtual ~ProcessDisplayServices() = default;
    virtual ProcessReturnStatus getStatus(const Process &process) const = 0;
    virtual QString getColorWithStatus(const Process &process,
                                       const ProcessReturnStatus &status) const = 0;
    virtual ValueMap mappingDetails(const Process &process) const = 0;
};

using SignatureGroups = QMap<QString, QList<SignatureModel>>;

// One filled-in instance of a workflow model. An immutable value: changes are copies made by
// copyWith. Equality leaves out the equipment, the details, the model payload, the version, the
// formatted update date and time and the validators.
struct Process
{
    qint64 id = 0;
    std::optional<QString> name;
    QString number;
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<QString> status;
    std::optional<QString> color;
    // The equipment the process concerns; never read from the process map. Held out of line,
    // as are the two users: a process is copied often, and these are large and rarely changed.
    OutOfLine<Equipment> equipment;
    Workflow workflow;
    std::optional<ProcessStatus> processStatus;
    QList<ProcessDetail> processDetails;
    QList<ProcessFile> processFiles;
    // A ProcessPdp or ProcessDt3 record, or null.
    Value processModel;
    ValueMap rawData;
    ValueMap refData; // not stored
    QList<ProcessStep> processSteps;
    std::optional<qint64> pageId;
    std::optional<qint64> version;
    std::optional<qint64> parentId;
    qint64 level = 0;
    QList<ProcessAuthorization> processAuthorities;
    std::optional<QString> updatedAt;
    std::optional<QString> updatedBy;
    std::optional<bool> isGammeDeReleves;
    std::optional<QString> updatedAtDate;
    std::optional<QString> updatedAtTime;
    std::optional<qint64> totalPage;
    std::optional<qint64> idx;
    std::optional<ValueMap> lastStatus;
    std::optional<ValueList> etatEtapes;
    std::optional<SignatureGroups> signatures; // not stored
    std::optional<ValueList> gammeImages; // not stored
    std::optional<ValueList> usersPointedGamme; // not stored
    std::optional<QString> lastValidateAt;
    std::optional<QString> lastValidateBy;
    std::optional<QList<Metric>> references;
    OutOfLine<User> userCreated;
    OutOfLine<User> lastUpdatedUser;
    std::optional<QList<std::optional<User>>> processValidators;
    std::optional<QString> preparateur;
    std::optional<qint64> trackId;
    ValueMap rawDataDetail;
    std::optional<QString> key;
    std::optional<QString> parentKey;
    std::optional<ValueList> parentIds;
    std::optional<ValueList> pdf;

    static Process fromJson(const ValueMap &json);
    // The short form sent as a parent process of an assignment.
    ValueMap toJson() const;

    struct Changes
    {
        std::optional<qint64> id;
        std::optional<Workflow> workflow;
        std::optional<QString> number;
        std::optional<QString> name;
        std::optional<QString> startDate;
        std::optional<QString> endDate;
        std::optional<QString> status;
        std::optional<QString> color;
        std::optional<std::optional<Equipment>> equipment;
        std::optional<ProcessStatus> processStatus;
        std::optional<QList<ProcessDetail>> processDetails;
        std::optional<QList<ProcessFile>> processFiles;
        std::optional<QList<ProcessStep>> processSteps;
        std::optional<QList<ProcessAuthorization>> processAuthorities;
        std::optional<ValueMap> rawData;
        std::optional<ValueMap> refData;
        std::optional<Value> processModel;
        std::optional<qint64> pageId;
        std::optional<qint64> parentId;
        std::optional<qint64> level;
        std::optional<QString> updatedAt;
        std::optional<QString> updatedBy;
        std::optional<QString> lastValidateAt;
        std::optional<QString> lastValidateBy;
        std::optional<SignatureGroups> signatures;
        std::optional<ValueMap> rawDataDetail;
        std::optional<ValueMap> lastStatus;
        std::optional<ValueList> gammeImages;
        std::optional<ValueList> usersPointedGamme;
        std::optional<QList<Metric>> references;
        // With it, `parentId` is taken as given, so leaving it empty clears the parent.
        bool isForceUpdate = false;
        std::optional<User> userCreated;
        std::optional<User> lastUpdatedUser;
        std::optional<ValueList> etatEtapes;
        std::optional<QString> parentKey;
        std::optional<QString> key;
        std::optional<ValueList> pdf;
    };
    // Given changes replace their fields. The copy's `totalPage` is always 0.
    Process copyWith(const Changes &changes) const;

    // A copy with the display status, colour and display values computed by the services.
    Process derived(const ProcessDisplayServices &services) const;

    friend bool operator==(const Process &a, const Process &b);
};

TARVIK_DECLARED_ADAPTER(Process, 2);

} // namespace tarvik
