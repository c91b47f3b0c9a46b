#include "modules/app/shell_context.h"

#include "core/log.h"
#include "core/notify.h"

namespace tarvik {

void ShellContext::notifyError(const QString &text, int durationMs) const
{
    if (services.notify)
        services.notify->showGlobalSnackBar(text, NoticeKind::Error, durationMs);
    else
        qCWarning(lcUi).noquote() << "No window for the notice:" << text;
}

} // namespace tarvik
