#pragma once

#include "core/value.h"

#include <QList>
#include <QString>

#include <optional>

namespace tarvik {

// A file kept on the server: a form upload, a routine comment picture, a chat attachment.
// `tracks` holds the annotation strokes drawn over an image, passed through untouched. Never
// stored on its own; `type` and `timestamp` take no part in equality.
struct Fichier
{
    qint64 id = 0;
    std::optional<qint64> metriqueId;
    std::optional<qint64> fileId;
    std::optional<QString> nom;
    std::optional<QString> path;
    QList<ValueMap> tracks;
    std::optional<QString> type;
    bool isDocumentStore = false;
    std::optional<bool> miniature;
    std::optional<QString> timestamp;
    std::optional<QString> pathname;
    std::optional<QString> shortPath;
    std::optional<QString> description;
    std::optional<QString> fileHash;

    static Fichier fromJson(const ValueMap &json);
    // The strokes go as one JSON text under "tracks".
    ValueMap toJson() const;
    // The form kept in the value of a routine row.
    ValueMap toJsonForGamme() const;

    friend bool operator==(const Fichier &a, const Fichier &b);
};

} // namespace tarvik
