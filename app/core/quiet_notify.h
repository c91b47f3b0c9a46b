#pragma once

// Notices that show nothing, for programs without a window of notices (benchmarks, the
// gallery's holders, the fault-run client).

#include "core/notify.h"

namespace tarvik {

class QuietNotify final : public Notify
{
public:
    void showSnackBar(const QString &, NoticeKind, int) override { }
    void showGlobalSnackBar(const QString &, NoticeKind, int) override { }
    void showMessageDialog(const QString &, const QString &) override { }
    void showConfirmDialog(const QString &, const QString &, std::function<void()>,
                           std::function<void()>) override
    { }
    void showTitledConfirmDialog(TitledConfirmDialog, std::function<void()>) override { }
    void showActionDialog(ActionDialog, std::function<void()>) override { }
    void toast(const QString &, NoticeKind, ToastPosition) override { }
};

} // namespace tarvik
