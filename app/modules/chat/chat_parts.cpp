/*
 * Registers the builder that turns a part request into a chat button, reading the unread ids from
 * loosely typed arguments.
 */
#include "modules/chat/chat_parts.h"

#include "blocs/message/message_bloc.h"
#include "components/routes/screen_parts.h"
#include "core/registry.h"
#include "modules/chat/chat_button_view.h"

namespace tarvik {

void registerChatParts(ScreenParts &parts)
{
    parts.add(QString::fromLatin1(kChatButtonPart), [](const PartRequest &request) -> QWidget * {
        QList<qint64> unread;
        const Value ids
                = request.arguments.isMap() ? request.arguments.toMap().value("unread") : Value();
        // A missing or mistyped list leaves unread empty, and non-integer entries are skipped: [4,
        // "x", 7] gives 4 and 7.
        if (ids.isList()) {
            for (const Value &id : ids.toList()) {
                if (id.isInt())
                    unread.append(id.toInt());
            }
        }
        return new ChatButtonView(request.registry.get<MessageBloc>(), std::move(unread),
                                  request.pressed, request.parent);
    });
}

} // namespace tarvik
