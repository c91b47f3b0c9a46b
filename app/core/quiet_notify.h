#pragma once

// Notices that show nothing, for programs without a window of notices (benchmarks, the
// gallery's holders, the fault-run client), and the null object of an absent Notify: the first
// notice it swallows is logged (core/absent_part.h).

#include "core/absent_part.h"
#include "core/notify.h"

namespace tarvik {

class QuietNotify final : public Notify
{
public:
    void showSnackBar(const QString &, NoticeKind, int) override { swallowed(); }
    void showGlobalSnackBar(const QString &, NoticeKind, int) override { swallowed(); }
    void showMessageDialog(const QString &, const QString &) override { swallowed(); }
    void showConfirmDialog(const QString &, const QString &, std::function<void()>,
                           std::function<void()>) override
    {
        swallowed();
    }
    void showTitledConfirmDialog(TitledConfirmDialog, std::function<void()>) override
    {
        swallowed();
    }
    void showActionDialog(ActionDialog, std::function<void()>) override { swallowed(); }
    void toast(const QString &, NoticeKind, ToastPosition) override { swallowed(); }

private:
    static void swallowed() { reportAbsentPart("notify"); }
};

} // namespace tarvik
