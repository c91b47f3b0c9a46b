// A process open on its form, the boards that list processes, and the syncing screen.

#pragma once

#include "components/shared/toolbar.h"
#include "modules/chat/chat_button_view.h"
#include "modules/process/process_names.h"
#include "modules/process_filter/process_filter_names.h"
#include "modules/process_form/process_form_names.h"
#include "modules/process_list/process_list_names.h"
#include "modules/sync/sync_names.h"
#include "pages/named_widget.h"

namespace tarvik::e2e {

struct ProcessFormPage
{
    static constexpr NamedWidget tabs{kProcessTabsName};
    // The line saying the process is kept on the device until it can be sent.
    static constexpr NamedWidget keptOnDevice{kProcessKeptOnDeviceName};
    static constexpr NamedWidget forward{kFooterForwardName};
    static constexpr NamedWidget validate{kFooterValidateName};
    static constexpr NamedWidget chat{kProcessChatName};
    // The look kind of a step tab's badge.
    static constexpr const char *kBadgeKind = kFormBadgeKind;

    // The header's back button: a look kind, not a name, as each form header has one.
    QWidget *backButton() const { return shownWith("kind", QString::fromLatin1(kFormBackKind)); }
    bool waitBack(int timeoutMs = kScreenTimeoutMs) const
    {
        return QTest::qWaitFor([this] { return backButton() != nullptr; }, timeoutMs);
    }
    void back() const { clickWidget(backButton()); }
};

struct ProcessListPage
{
    static constexpr NamedWidget create{kProcessCreateName};
    static constexpr NamedWidget cards{kProcessCardsName};
    static constexpr NamedWidget table{kProcessTableName};
    static constexpr NamedWidget filterButton{kProcessFilterButtonName};
    static constexpr NamedWidget search{kSearchFieldName};
};

struct SyncingPage
{
    static constexpr NamedWidget leave{kProcessSyncingLeaveName};
    // A card of the work sent or kept, and its status line.
    static constexpr NamedWidget piece{kSyncingPieceName};
    static constexpr NamedWidget pieceStatus{kSyncingPieceStatusName};
};

} // namespace tarvik::e2e
