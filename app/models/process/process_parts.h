#pragma once

#include "core/value.h"
#include "database/declared_fields.h"
#include "models/document/document.h"
#include "models/people/user.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// A file attached to a step of a process.
struct ProcessFile
{
    qint64 id = 0;
    qint64 stepId = 0;
    std::optional<Asset> file;
    std::optional<qint64> metriqueId;

    static ProcessFile fromJson(const ValueMap &json);
    // The same attachment holding another file.
    ProcessFile copyWidth(std::optional<Asset> file) const;

    friend bool operator==(const ProcessFile &, const ProcessFile &) = default;
};

// The server status of a process.
struct ProcessStatus
{
    qint64 id = 0;
    QString libelle;
    std::optional<QString> code;

    static ProcessStatus fromJson(const ValueMap &json);

    friend bool operator==(const ProcessStatus &, const ProcessStatus &) = default;
};

// One authorisation rule: who may act on which step, element or action.
struct ProcessAuthorization
{
    qint64 id = 0;
    std::optional<qint64> serviceModeleId;
    std::optional<qint64> profilModeleId;
    std::optional<qint64> profilId;
    std::optional<qint64> userId;
    std::optional<qint64> metriqueId;
    std::optional<qint64> parentId;
    std::optional<qint64> type;
    std::optional<bool> isMandatory;
    std::optional<bool> canUpdate;
    std::optional<QString> target;
    std::optional<qint64> stepId;
    std::optional<qint64> actionId;
    std::optional<qint64> validerId;

    static ProcessAuthorization fromJson(const ValueMap &json);

    friend bool operator==(const ProcessAuthorization &, const ProcessAuthorization &) = default;
};

// The stored image of a signature.
struct SignatureDetail
{
    qint64 id = 0;
    std::optional<QString> nom;
    std::optional<QString> path;
    std::optional<QString> timestamp;

    static SignatureDetail fromJson(const ValueMap &json);

    friend bool operator==(const SignatureDetail &, const SignatureDetail &) = default;
};

// One signature given on a process; `tab` takes no part in equality.
struct SignatureModel
{
    qint64 id = 0;
    std::optional<QString> content;
    User utilisateur;
    std::optional<bool> certificated;
    qint64 processId = 0;
    std::optional<SignatureDetail> signature;
    std::optional<ValueMap> tab;

    static SignatureModel fromJson(const ValueMap &json);

    friend bool operator==(const SignatureModel &a, const SignatureModel &b);
};

// The state of one tab of a multi-tab step: the state number (kept as identifier and as state),
// its name, and the tab's target and type as the tab gives them.
struct TabStatus
{
    qint64 id = 0;
    qint64 state = 0;
    QString name;
    Value targetId;
    Value type;

    friend bool operator==(const TabStatus &, const TabStatus &) = default;
};

// The display status of a process, computed by the process services; never read or stored.
struct ProcessReturnStatus
{
    qint64 id = 0;
    std::optional<QString> label;
    std::optional<QString> color;
    qint64 ordre = 0;
    std::optional<QList<TabStatus>> tabs;
    std::optional<ValueMap> language;

    // The status of a process whose steps are all done (or whose model is unknown).
    static ProcessReturnStatus closed();

    friend bool operator==(const ProcessReturnStatus &, const ProcessReturnStatus &) = default;
};

TARVIK_DECLARED_ADAPTER(ProcessFile, 11);

TARVIK_DECLARED_ADAPTER(ProcessStatus, 12);

TARVIK_DECLARED_ADAPTER(ProcessAuthorization, 33);

} // namespace tarvik
