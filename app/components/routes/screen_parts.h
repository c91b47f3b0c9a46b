#pragma once

// Widgets one feature offers to the screens of others, by name, so that a screen shows them
// without including their folders. Each feature adds its parts from its own folder
// (`register<Feature>Parts(ScreenParts &)`, called from modules/app); the root view's registry
// serves the filled table. A part no feature added is a null object: it builds nothing, or hands
// back the content it was to wrap, and says so once in the log.

#include "core/value.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tarvik {

class Registry;

// The conversation button of a process. Arguments: {"unread": [ids]} (unread ids known beside
// the conversation's own); `pressed` opens the conversation.
inline constexpr const char *kChatButtonPart = "chat.button";
// Takes `content` (the steps of an open process form) into its layout and has the schemas of
// the process's workflow model fetched again once shown. Arguments: {"workflowId": id}; none
// asks nothing.
inline constexpr const char *kAuthorizationWatchPart = "authorization.watch";
// The progress of the activity capture in hand, laid over a reading step. No arguments.
inline constexpr const char *kCaptureProgressPart = "activity_capture.progress";

struct PartRequest
{
    // Where the part finds the state holders it follows; must outlive the part.
    Registry &registry;
    // The part's own arguments (see its name).
    Value arguments = {};
    // For a part that wraps a screen's content: that content.
    QWidget *content = nullptr;
    // For a part that can be pressed: what a press does.
    std::function<void()> pressed = {};
    QWidget *parent = nullptr;
};

// A new widget for the request; a part that wraps content always gives one.
using PartFactory = std::function<QWidget *(const PartRequest &request)>;

class ScreenPart
{
public:
    // Without a factory: the absent part.
    ScreenPart(QString name, PartFactory make);

    const QString &name() const { return m_name; }
    bool isPresent() const { return bool(m_make); }
    // The part's widget. The absent part gives the request's content back (null without one)
    // and tells the log at its first use.
    QWidget *make(const PartRequest &request) const;

private:
    QString m_name;
    PartFactory m_make;
    mutable bool m_toldAbsent = false;
};

class ScreenParts
{
public:
    // A name given twice keeps its first factory.
    void add(const QString &name, PartFactory make);

    bool contains(const QString &name) const;
    // In the order they were added.
    QStringList names() const;
    // The part of that name, or the absent part (one per name) when none was added. Stays valid
    // as long as the table.
    const ScreenPart &part(const QString &name) const;

private:
    const ScreenPart *find(const QString &name) const;

    std::vector<std::unique_ptr<ScreenPart>> m_parts;
    mutable std::vector<std::unique_ptr<ScreenPart>> m_absent;
};

} // namespace tarvik
