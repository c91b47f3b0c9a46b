#include "core/absent_part.h"
#include "core/quiet_notify.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace tarvik;
using tarvik::testing::LogCapture;

namespace {

class PartGreeter
{
public:
    virtual ~PartGreeter() = default;
    virtual int greet() = 0;
};

class GivenPartGreeter final : public PartGreeter
{
public:
    int greet() override { return 1; }
};

class NoPartGreeter final : public PartGreeter
{
public:
    int greet() override
    {
        reportAbsentPart("greeter");
        return 0;
    }
};

} // namespace

TEST(AbsentPart, TheNullObjectStandsInForANullPartAndSaysSoOncePerName)
{
    // The record of reported names outlasts a single test, so an earlier report of "greeter" would
    // swallow the line expected below.
    forgetReportedAbsentParts();
    LogCapture log;
    GivenPartGreeter given;
    EXPECT_EQ(&partOr<NoPartGreeter>(static_cast<PartGreeter *>(&given)), &given);
    PartGreeter &absent = partOr<NoPartGreeter>(static_cast<PartGreeter *>(nullptr));
    EXPECT_EQ(&absent, &absentPart<NoPartGreeter>());
    EXPECT_EQ(absent.greet(), 0);
    EXPECT_EQ(absent.greet(), 0);

    QuietNotify quiet;
    Notify &notify = quiet;
    notify.showSnackBar(QStringLiteral("a"));
    notify.toast(QStringLiteral("b"), NoticeKind::Info, ToastPosition::Bottom);
    // A second object still adds no line: reports are counted by name, not by instance.
    QuietNotify another;
    another.showMessageDialog(QStringLiteral("t"), QStringLiteral("c"));

    EXPECT_EQ(log.messages("tarvik.core"),
              (QStringList{QStringLiteral("greeter is absent: its calls do nothing"),
                           QStringLiteral("notify is absent: its calls do nothing")}));
    // The result tells whether this call was the first report of the name.
    EXPECT_FALSE(reportAbsentPart("greeter"));
    forgetReportedAbsentParts();
    EXPECT_TRUE(reportAbsentPart("greeter")) << "a test sees the first line again";
}
