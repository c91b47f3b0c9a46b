/*
 * Holds the settings of a form element, with one macro table as the single source for the members,
 * their defaults, their stored indexes and their part in equality. The struct expands the table
 * here into members, and the source file expands it again for comparison and storage. A row's type
 * must be one of the aliases declared above the table, since the expansion looks it up in that
 * namespace. Keep commas out of a default, because braces do not protect them from being read as
 * macro argument separators. Existing indexes should keep their numbers, as stored records refer
 * to them.
 */
#pragma once

#include "core/value.h"
#include "database/declared_fields.h"
#include "models/process/tableau_config.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvik {

namespace metric_config_types {
using OptInt = std::optional<qint64>;
using OptBool = std::optional<bool>;
using OptText = std::optional<QString>;
using OptMap = std::optional<ValueMap>;
using OptList = std::optional<ValueList>;
using OptTexts = std::optional<QStringList>;
using OptInts = std::optional<QList<qint64>>;
using OptColumns = std::optional<QList<TableauConfig>>;
using Bool = bool;
using Any = Value;
} // namespace metric_config_types

// The stored settings of a form element, one line each: record index, type, member, the value a
// configuration built without it receives, and whether equality compares it. The PDF generation
// settings, the pointer's exterior workflow and the return button take no part in equality.
#define TARVIK_METRIC_CONFIG_FIELDS(X) \
    X(0, OptInt, targetId, {}, 1) \
    X(1, OptBool, isModify, {}, 1) \
    X(2, OptTexts, options, {}, 1) \
    X(3, OptInt, chooseGrid, {1}, 1) \
    X(4, OptBool, multiple, {false}, 1) \
    X(5, OptInt, gammeModeleId, {}, 1) \
    X(6, OptBool, signatureComment, {}, 1) \
    X(7, OptText, text, {}, 1) \
    X(8, OptBool, modifiable, {}, 1) \
    X(9, OptInt, originalMetricId, {}, 1) \
    X(10, OptInt, optionSize, {}, 1) \
    X(11, OptBool, required, {false}, 1) \
    X(12, OptColumns, tableau, {}, 1) \
    X(13, OptBool, nominatif, {}, 1) \
    X(14, OptText, nameBtn, {}, 1) \
    X(15, OptText, arretBtn, {}, 1) \
    X(16, OptMap, etat, {}, 1) \
    X(17, OptBool, restitution, {false}, 1) \
    X(18, OptBool, isRestitutionGeneratePdf, {false}, 0) \
    X(19, OptInt, restitutionGeneratePdfId, {-1}, 0) \
    X(20, OptBool, isGeneratePdf, {false}, 0) \
    X(21, OptInt, generatePdfId, {-1}, 0) \
    X(22, OptList, etats, {}, 1) \
    X(23, OptBool, dateEvent, {false}, 1) \
    X(24, OptBool, debut, {false}, 1) \
    X(25, OptBool, fin, {false}, 1) \
    X(26, OptBool, entreprises, {false}, 1) \
    X(27, OptBool, services, {false}, 1) \
    X(28, OptBool, pointerOrdre, {false}, 1) \
    X(29, OptBool, documentEquipement, {false}, 1) \
    X(30, OptBool, personnelAssocier, {false}, 1) \
    X(31, OptInt, personnelAssocierId, {}, 1) \
    X(32, OptBool, checkAll, {false}, 1) \
    X(33, OptBool, isAffichage, {false}, 1) \
    X(34, OptInts, metriqueSelection, {QList<qint64>()}, 1) \
    X(35, OptBool, ligneDepointable, {false}, 1) \
    X(36, OptMap, affichageCondition, {ValueMap()}, 1) \
    X(37, OptInt, type, {}, 1) \
    X(38, OptText, color, {}, 1) \
    X(39, OptText, icon, {}, 1) \
    X(40, OptMap, config, {ValueMap()}, 1) \
    X(41, OptInt, workflowId, {}, 1) \
    X(42, OptList, stepIds, {}, 1) \
    X(43, OptMap, button1, {ValueMap()}, 1) \
    X(44, OptMap, button2, {ValueMap()}, 1) \
    X(45, OptBool, copie, {false}, 1) \
    X(46, OptInt, workflowExteriorWorkflow, {}, 0) \
    X(47, OptMap, language, {ValueMap()}, 1) \
    X(48, OptMap, optionsByLanguage, {}, 1) \
    X(49, OptMap, nameBtnLanguage, {}, 1) \
    X(50, OptMap, arretBtnLanguage, {}, 1) \
    X(51, OptBool, gammeRowEditable, {false}, 1) \
    X(52, OptBool, limitApplied, {}, 1) \
    X(53, OptInt, limitCondition, {}, 1) \
    X(54, OptBool, modele1, {}, 1) \
    X(55, OptBool, modele2, {}, 1) \
    X(56, OptBool, isResetGeneratePdf, {false}, 0) \
    X(57, OptInt, resetGeneratePdfId, {-1}, 0) \
    X(58, OptText, returnBtn, {}, 0) \
    X(59, OptMap, returnBtnLanguage, {}, 0) \
    X(60, OptBool, signatureCommitment, {}, 1) \
    X(61, OptMap, signatureCommitmentText, {}, 1) \
    X(62, OptBool, signatureCamera, {}, 1) \
    X(63, OptBool, displayDateAndTime, {}, 1) \
    X(64, OptText, clickAction, {}, 1) \
    X(65, OptList, workflowIds, {}, 1) \
    X(66, OptBool, typographyGras, {}, 1) \
    X(67, OptBool, typographyRouge, {}, 1) \
    X(68, OptTexts, parametresCible, {}, 1) \
    X(69, Bool, automatique, {false}, 1) \
    X(70, Any, defaultValue, {}, 1) \
    X(71, Bool, gammeRealise, {false}, 1) \
    X(72, Any, gammeLibrary, {false}, 1) \
    X(73, Any, gammeAssociee, {false}, 1) \
    X(74, OptText, unit, {}, 1) \
    X(75, OptText, precision, {}, 1) \
    X(76, OptBool, filtre, {}, 1) \
    X(77, OptInts, filtreSelected, {}, 1) \
    X(78, OptInt, nominatifMetric, {}, 1) \
    X(79, OptText, gammePhase, {}, 1) \
    X(80, OptText, textSize, {}, 1) \
    X(81, OptText, predefiniSelected, {}, 1) \
    X(82, OptBool, predefini, {false}, 1) \
    X(83, OptBool, documents, {false}, 1) \
    X(84, Bool, risqueInterference, {false}, 1) \
    X(85, Bool, risquePrestataire, {false}, 1) \
    X(86, Bool, identifieeIcp, {false}, 1) \
    X(87, Bool, identifieePrestataire, {false}, 1) \
    X(88, Bool, lieeUnModeOperatoire, {false}, 1) \
    X(89, Bool, lieeEquipement, {false}, 1)

// The configuration of one form element: choices, table columns, flags, button texts and their
// translations, display condition, provision and PDF settings, pickers, routine settings.
struct MetricConfig
{
    // Must equal the number of table rows. Raise it with each new row, or the build stops at the
    // assertion beside the storage declaration.
    static constexpr int kStoredFields = 90;

// The default column is already braced and becomes the initialiser: row 3 expands to an OptInt
// named chooseGrid that starts at 1, while {} on an optional leaves it unset.
#define TARVIK_METRIC_CONFIG_MEMBER(idx, T, name, def, cmp) metric_config_types::T name def;
    TARVIK_METRIC_CONFIG_FIELDS(TARVIK_METRIC_CONFIG_MEMBER)
#undef TARVIK_METRIC_CONFIG_MEMBER
    // Not stored: false after a record is read.
    bool isMobileValiderOffline = false;

    // Parsing applies its own defaults, which differ from the table for some members. For example,
    // optionSize is unset in a new object but 1 after reading JSON without that key.
    static MetricConfig fromJson(const ValueMap &json);

    // Unset means keep the current value, whereas false, 0 or an empty list is a real change. A
    // member added here has no effect until copyWith also handles it.
    struct Changes
    {
        std::optional<bool> isModify;
        std::optional<ValueMap> language;
        std::optional<bool> modifiable;
        std::optional<bool> multiple;
        std::optional<QStringList> options;
        std::optional<ValueMap> optionsByLanguage;
        std::optional<qint64> originalMetricId;
        std::optional<bool> required;
        // Equality ignores this member, so a change to it alone cannot be detected by comparing
        // the copy with its source.
        std::optional<qint64> workflowExteriorWorkflow;
    };
    // The copy made for pointers, custom texts and translated choices. The PDF generation, date
    // bound, ordered pointing and point-all settings are not carried over.
    MetricConfig copyWith(const Changes &changes) const;

    // Also compares isMobileValiderOffline, which is outside the table. A configuration with that
    // flag set is therefore not equal to the same one read back from storage.
    friend bool operator==(const MetricConfig &a, const MetricConfig &b);
};

TARVIK_DECLARED_ADAPTER(MetricConfig, 29);

} // namespace tarvik
