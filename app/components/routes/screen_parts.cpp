/*
 * Looks up widget factories by name and answers with an absent part when there is none, so screens
 * can ask without testing first. Added parts and absent ones are kept in two lists, and only the
 * first is seen by names() and contains().
 */
#include "components/routes/screen_parts.h"

#include "core/log.h"

#include <QWidget>

namespace tarvik {

ScreenPart::ScreenPart(QString name, PartFactory make)
    : m_name(std::move(name)), m_make(std::move(make))
{ }

QWidget *ScreenPart::make(const PartRequest &request) const
{
    if (m_make)
        return m_make(request);
    // Once per part: a screen asks at every build.
    if (!m_toldAbsent) {
        m_toldAbsent = true;
        qCWarning(lcUi).noquote() << "No part" << m_name
                                  << "is registered: the screens go without it";
    }
    return request.content;
}

void ScreenParts::add(const QString &name, PartFactory make)
{
    // Refusing an empty factory leaves the name free for a later add().
    if (!make || contains(name))
        return;
    m_parts.push_back(std::make_unique<ScreenPart>(name, std::move(make)));
}

bool ScreenParts::contains(const QString &name) const
{
    return find(name) != nullptr;
}

QStringList ScreenParts::names() const
{
    QStringList out;
    for (const auto &part : m_parts)
        out.append(part->name());
    return out;
}

const ScreenPart &ScreenParts::part(const QString &name) const
{
    if (const ScreenPart *found = find(name))
        return *found;
    // A name gets the same absent part each time, so its warning is logged once and not after
    // every lookup.
    for (const auto &absent : m_absent) {
        if (absent->name() == name)
            return *absent;
    }
    // Held by unique_ptr, a part keeps its address when the vector grows, so references handed out
    // earlier stay valid.
    m_absent.push_back(std::make_unique<ScreenPart>(name, PartFactory()));
    return *m_absent.back();
}

const ScreenPart *ScreenParts::find(const QString &name) const
{
    for (const auto &part : m_parts) {
        if (part->name() == name)
            return part.get();
    }
    return nullptr;
}

} // namespace tarvik
