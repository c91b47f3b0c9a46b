/*
 * Decides which entries become tabs of the equipment detail and which rights apply inside them. An
 * entry with a positive id is judged by its own rights; a built-in one, with a negative id, is
 * first matched to a session entry and judged by that entry's rights. The gate also settles
 * whether the readings can change. A separate lookup gives the read and edit rights of the entries
 * below the general tab.
 */
#include "modules/equipment/equipment_tabs.h"

namespace tarvik {

namespace {

MenuItem tab(qint64 id, const char *name, const char *slug)
{
    MenuItem m;
    m.id = id;
    m.name = QString::fromUtf8(name);
    m.slug = QString::fromUtf8(slug);
    return m;
}

const QString kRegistrySlug = QStringLiteral("/mm_equipement");
const QString kSurveySlug = QStringLiteral("/mm_equipement/releves");
const QString kWorkflowsSlug = QStringLiteral("/mm_equipement/edition_workflows");

QString menuTarget(const MenuItem &item)
{
    return encodePermissionKey(item.id, QStringLiteral("menu-"));
}

// The session's entry that a built-in tab stands for: of the same slug, under the registry's
// entry when the session has one.
std::optional<MenuItem> sessionEntryOf(const MenuItem &builtIn, const QList<MenuItem> &menuItems)
{
    std::optional<qint64> registryId;
    for (const MenuItem &m : menuItems) {
        if (m.slug == kRegistrySlug) {
            registryId = m.id;
            break;
        }
    }
    for (const MenuItem &m : menuItems) {
        // Negative ids are passed over so that a built-in tab can't stand for itself.
        if (m.slug != builtIn.slug || m.id < 0)
            continue;
        // With no registry entry the slug alone decides; comparing parents then would accept
        // top-level entries alone.
        if (!registryId || m.parentId == registryId)
            return m;
    }
    return std::nullopt;
}

} // namespace

const QList<MenuItem> &builtInEquipmentTabs()
{
    static const QList<MenuItem> tabs{
            tab(-1, "Général", "/mm_equipement/general"),
            tab(-2, "Journal", "/mm_equipement/journal"),
            tab(-3, "Relevés", "/mm_equipement/releves"),
            tab(-4, "Documents", "/mm_equipement/documents"),
            tab(-6, "Risques", "/mm_equipement/risques"),
            tab(-7, "Localisation", "/mm_equipement/localisation"),
    };
    // Built at the first call and kept for the program's life, so the returned reference stays
    // valid.
    return tabs;
}

QList<MenuItem> registryTabEntries(const QList<MenuItem> &menuItems, std::optional<qint64> menuId)
{
    QList<MenuItem> out;
    for (const MenuItem &m : menuItems) {
        // Two empty optionals compare equal, which is how an absent menuId selects the top-level
        // entries.
        if (m.parentId == menuId)
            out.append(m);
    }
    return out;
}

EquipmentTabGate gateEquipmentTabs(const QList<MenuItem> &entries, bool outside,
                                   const PermissionMap &permissions,
                                   const QList<MenuItem> &menuItems)
{
    EquipmentTabGate gate;
    std::optional<MenuItem> surveyEntry;
    for (const MenuItem &entry : entries) {
        if (entry.slug == kWorkflowsSlug)
            continue;
        // The entry whose rights decide.
        std::optional<MenuItem> decides = entry;
        if (entry.id < 0)
            decides = sessionEntryOf(entry, menuItems);
        // A built-in tab without a session counterpart is dropped, since there is no entry whose
        // rights could admit it.
        if (!decides)
            continue;
        const bool ignoreMobile = decides->parentId.has_value();
        if (!hasPermission(permissions, menuTarget(*decides), ignoreMobile))
            continue;
        gate.tabs.append(entry);
        // Keeps the deciding entry, not the shown one: built-in tab -3 matched to session entry 42
        // has its edit and capture rights looked up under 42.
        if (!surveyEntry && entry.slug == kSurveySlug)
            surveyEntry = decides;
    }
    // Otherwise surveyReadOnly keeps its default of true, also when the readings tab was refused.
    if (!outside && surveyEntry) {
        const QString target = menuTarget(*surveyEntry);
        const bool ignoreMobile = surveyEntry->parentId.has_value();
        gate.surveyReadOnly = !(canEdit(permissions, target, ignoreMobile)
                                || canCapture(permissions, target, ignoreMobile));
    }
    return gate;
}

QHash<QString, FieldRights> generalFieldRights(const QList<MenuItem> &menuItems,
                                               const PermissionMap &permissions)
{
    QHash<QString, FieldRights> out;
    std::optional<qint64> generalId;
    for (const MenuItem &m : menuItems) {
        if (m.slug == u"/mm_equipement/general") {
            generalId = m.id;
            break;
        }
    }
    // Going on with an empty generalId would match the entries that have no parent.
    if (!generalId)
        return out;
    for (const MenuItem &m : menuItems) {
        if (m.parentId != generalId || !m.slug)
            continue;
        const QString target = menuTarget(m);
        // If two entries share a slug, the later one replaces the earlier.
        out.insert(*m.slug,
                   FieldRights{checkPermission(permissions, target, Right::canRead, true),
                               checkPermission(permissions, target, Right::canEdit, true)});
    }
    return out;
}

} // namespace tarvik
