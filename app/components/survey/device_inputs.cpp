/*
 * Builds the survey inputs whose value comes from the device: a bar code scan, an NFC tag and a
 * position. The scan and the position start from a tap, run as a coroutine, then show and report
 * the text; the NFC view shows the tag it was given and asks whether the reader is available. A
 * view can be destroyed while its coroutine waits, so the views' coroutines hold a copy of the
 * shared m_alive flag, which the destructor sets to false, and test it before touching the view
 * again. Substitute services answer when the platform offers none, so the views need no null
 * tests.
 */
#include "components/survey/device_inputs.h"

#include "components/core/tarvik_icons.h"
#include "components/inputs/base_input.h"
#include "components/inputs/text_controller.h"
#include "components/shared/scan_qr_code/scan_qr_code.h"
#include "components/survey/capture_box.h"
#include "components/survey/choice_inputs.h"
#include "components/survey/pick_look.h"
#include "core/absent_part.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/notify.h"
#include "core/quiet_notify.h"
#include "core/registry.h"
#include "core/translation_service.h"
#include "platform/geolocation.h"
#include "platform/nfc.h"
#include "platform/platform_error.h"
#include "platform/platform_registry.h"
#include "theme/survey_colours.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// With this reader NfcView keeps its button disabled and shows the hint that NFC is unavailable,
// by the same path as for a device whose NFC is turned off.
class NoNfcReader final : public NfcReader
{
public:
    QCoro::Task<bool> isAvailable() override
    {
        reportAbsentPart("NFC reader");
        co_return false;
    }
    // No session was started: nothing to stop.
    QCoro::Task<void> stopSession() override { co_return; }
};

// askPosition stops at the first answer, that the service is off. The other answers agree with it:
// deniedForever leads to a refusal without a request, and a position asked for anyway throws.
class NoSurveyGeolocation final : public Geolocation
{
public:
    QCoro::Task<bool> isServiceEnabled() override
    {
        reportAbsentPart("geolocation");
        co_return false;
    }
    QCoro::Task<LocationPermission> checkPermission() override
    {
        co_return LocationPermission::deniedForever;
    }
    QCoro::Task<LocationPermission> requestPermission() override
    {
        co_return LocationPermission::deniedForever;
    }
    QCoro::Task<GeoPosition> currentPosition() override
    {
        throw PlatformError(QStringLiteral("absent"), QStringLiteral("no location service"));
        // Not reached, but the co_return is what makes this function a coroutine. The exception is
        // then kept in the task and thrown where the caller awaits it, as with a real service that
        // fails.
        co_return GeoPosition{};
    }
};

// Opens nothing; a screen handed to it is closed at once with no result.
class NoSurveyNavigator final : public Navigator
{
public:
    void push(const QString &, const Value &) override { absent(); }
    void pushThen(const QString &, const Value &,
                  std::function<void(const Value &)> onClosed) override
    {
        absent();
        closeLater(std::move(onClosed));
    }
    void replace(const QString &, const Value &) override { absent(); }
    void pop(const Value &) override { absent(); }
    void popUntil(const QString &) override { absent(); }
    void pushAndRemoveAll(const QString &, const Value &) override { absent(); }
    void pushScreen(const QString &, QWidget *screen,
                    std::function<void(const Value &)> onClosed) override
    {
        absent();
        // The navigator takes over a screen handed to it, and as this one never shows it, it
        // deletes it here.
        delete screen;
        closeLater(std::move(onClosed));
    }
    QString currentRoute() const override { return {}; }
    Value currentArguments() const override { return {}; }
    bool canPop() const override { return false; }

private:
    static void absent() { reportAbsentPart("survey navigator"); }
    // Calls back with a null Value from the event loop and not from inside the push, so the caller
    // has finished its own call before it hears that the screen closed. An empty callback is
    // skipped.
    static void closeLater(std::function<void(const Value &)> onClosed)
    {
        if (onClosed)
            QTimer::singleShot(0, [onClosed = std::move(onClosed)] { onClosed(Value()); });
    }
};

// Icons are characters of the icon font, so this font must be set before an icon's text is drawn
// or the character shows as something else.
QFont pickGlyphFont(int pixels)
{
    QFont font(TarvikIcons::fontFamily());
    font.setPixelSize(pixels);
    return font;
}

// Makes the frame the single item of the view's layout. The content goes to the frame, so callers
// may build it without a parent.
CapTureBox *deviceFrame(QWidget *view, QWidget *content)
{
    setLookStyle(*view, &pickStyle);
    auto *outer = new QVBoxLayout(view);
    outer->setContentsMargins(0, 0, 0, 0);
    // Always the plain tone: the marks say whether the value matches.
    auto *frame = new CapTureBox(content, surveyPlainTone(), view);
    outer->addWidget(frame);
    return frame;
}

// A free function and not a method of NfcView, because the view's destructor starts it and the
// view is gone by the time a slow stop ends. It touches the reader and the notifier alone, and
// both must outlive it. A failure ends here as a log line and a message.
QCoro::Task<void> stopNfcSession(NfcReader *reader, Notify *notify)
{
    try {
        co_await reader->stopSession();
    } catch (const std::exception &e) {
        qCWarning(lcUi) << "NFC session not stopped:" << e.what();
        notify->showSnackBar(uiText(u"NFC can not stop session."), NoticeKind::Error);
    }
}

} // namespace

// The platform may be null, and so may either service looked up in it; partOr then gets a null
// pointer together with the substitute class to use. The status list comes from the registry's
// StatusCubit.
SurveyDeviceServices SurveyDeviceServices::from(Registry &registry, Navigator &navigator,
                                                Notify &notify, const PlatformRegistry *platform)
{
    Geolocation *geolocation = platform ? platform->get<Geolocation>() : nullptr;
    NfcReader *nfc = platform ? platform->get<NfcReader>() : nullptr;
    return {navigator, notify, partOr<NoSurveyGeolocation>(geolocation), partOr<NoNfcReader>(nfc),
            registry.get<StatusCubit>()};
}

const SurveyDeviceServices &absentSurveyDevices()
{
    // Declared before services so that it is built first and destroyed last. Both are made at the
    // first call, and later calls return the same object.
    static const StateHolder<StatusState> noStatuses;
    static const SurveyDeviceServices services{absentPart<NoSurveyNavigator>(),
                                               absentPart<QuietNotify>(), noSurveyGeolocation(),
                                               noNfcReader(), noStatuses};
    return services;
}

NfcReader &noNfcReader()
{
    return absentPart<NoNfcReader>();
}

Geolocation &noSurveyGeolocation()
{
    return absentPart<NoSurveyGeolocation>();
}

// Latitude first, then longitude, with a comma and a space between. askPosition uses this one text
// for both the report and the input.
QString surveyPositionText(double latitude, double longitude)
{
    return doubleTextForm(latitude) + QStringLiteral(", ") + doubleTextForm(longitude);
}

// The comparison is exact, case included: "A1" against "A1" matches and "a1" differs. A value with
// nothing expected also counts as differing; only an absent value gives no mark. An empty text is
// still a value.
SurveyMatch surveyMatch(const std::optional<QString> &value, const std::optional<QString> &expected)
{
    if (!value)
        return SurveyMatch::None;
    return expected && *expected == *value ? SurveyMatch::Matches : SurveyMatch::Differs;
}

// Numbers and booleans are turned into text so that they can be compared with an expected code,
// which is text. Null and the remaining kinds of value give no reading.
std::optional<QString> surveyReadingText(const Value &value)
{
    if (value.isNull())
        return std::nullopt;
    if (value.isText())
        return value.toText();
    if (value.isNumber() || value.isBool())
        return value.textForm();
    return std::nullopt;
}

// ---- match mark ----

MatchMark::MatchMark(Style style, QWidget *parent) : QWidget(parent), m_style(style)
{
    setObjectName(QStringLiteral("matchMark"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Hidden explicitly, so that showing the parent does not show the mark before setMatch has a
    // result for it.
    hide();
}

// The mark is only painted, so the accessible name is what gives the result to a screen reader.
void MatchMark::setMatch(SurveyMatch match)
{
    m_match = match;
    setVisible(match != SurveyMatch::None);
    setAccessibleName(match == SurveyMatch::Matches           ? uiText(u"Conforme")
                              : match == SurveyMatch::Differs ? uiText(u"Non conforme")
                                                              : QString());
    update();
}

QSize MatchMark::sizeHint() const
{
    const PickLook &l = pickLook();
    // A badge takes the larger of its two sizes, so the row does not shift when the result
    // changes; paintEvent centres the smaller one in that room.
    const int side = m_style == Style::Stroke ? l.nfcMark : std::max(l.successMark, l.failMark);
    return {side, side};
}

void MatchMark::paintEvent(QPaintEvent *)
{
    if (m_match == SurveyMatch::None)
        return;
    const PickLook &l = pickLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool ok = m_match == SurveyMatch::Matches;
    const QColor colour = ok ? l.match : l.mismatch;
    const qreal side = m_style == Style::Stroke ? l.nfcMark : (ok ? l.successMark : l.failMark);
    const QRectF box(QPointF(0, 0), QSizeF(side, side));
    QRectF r = box;
    r.moveCenter(QRectF(rect()).center());
    // The line grows with the mark but stays at least 1.5 px wide: a side of 18 gives 2, a side of
    // 9 would give 1 and is raised to 1.5.
    const qreal w = std::max<qreal>(1.5, side / 9.0);
    QPen pen(colour, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (m_style == Style::Badge) {
        // A match is a filled disc, so the tick on it changes to the light-on-colour ink. A
        // mismatch is a ring, and its cross keeps the ring's colour.
        if (ok) {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(r);
            pen.setColor(l.onState);
        } else {
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // Drawn half a line width inward, since a pen paints on both sides of the path and the
            // ring would otherwise reach outside its box.
            p.drawEllipse(r.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        }
        // Leaves the tick or cross the middle 44 percent of the badge: a side of 20 loses 5.6 at
        // each edge and keeps 8.8.
        r = r.adjusted(side * 0.28, side * 0.28, -side * 0.28, -side * 0.28);
    } else {
        pen.setWidthF(side / 8.0);
        r = r.adjusted(side * 0.15, side * 0.15, -side * 0.15, -side * 0.15);
    }
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (ok) {
        // Three points: the middle of the left edge, a low point 38 percent across, and the upper
        // right. The 12 percent offsets keep the ends off the box's corners.
        QPainterPath tick;
        tick.moveTo(r.left(), r.center().y());
        tick.lineTo(r.left() + r.width() * 0.38, r.bottom() - r.height() * 0.12);
        tick.lineTo(r.right(), r.top() + r.height() * 0.12);
        p.drawPath(tick);
    } else {
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
    }
}

// ---- bar code ----

BarcodeButton::BarcodeButton(QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("barCodeScan"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BarcodeButton::sizeHint() const
{
    // The picture is smaller than a finger: the button takes a finger's room around it.
    const PickLook &l = pickLook();
    return {std::max(l.barcodeWidth, l.touchTarget), std::max(l.barcodeHeight, l.touchTarget)};
}

// Enabling happens after construction, so the cursor has to follow the change and not just the
// constructor.
void BarcodeButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BarcodeButton::paintEvent(QPaintEvent *)
{
    const PickLook &l = pickLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = isEnabled() ? l.barcodeInk : l.disabled;
    // Bars of a made-up code, in units of the narrowest one, with the corners of a scanner's
    // frame around them.
    static constexpr int kBars[] = {2, 1, 1, 3, 1, 2, 2, 1, 3, 1, 1, 2, 1, 1, 2};
    // Two pixels less each way than the picture, so that the 2 px frame line, which reaches 1 px
    // past the box, stays within it. The box is then centred in the larger touch area.
    QRectF box(0, 0, l.barcodeWidth - 2, l.barcodeHeight - 2);
    box.moveCenter(QRectF(rect()).center());
    const qreal corner = box.height() / 4;
    QPen frame(ink, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(frame);
    // dx and dy are 1 or -1 and point from the corner into the box, so one function draws the four
    // corners, each arm a quarter of the box's height long.
    const auto cornerAt = [&](QPointF at, qreal dx, qreal dy) {
        p.drawLine(at, at + QPointF(dx * corner, 0));
        p.drawLine(at, at + QPointF(0, dy * corner));
    };
    cornerAt(box.topLeft(), 1, 1);
    cornerAt(box.topRight(), -1, 1);
    cornerAt(box.bottomLeft(), 1, -1);
    cornerAt(box.bottomRight(), -1, -1);
    int units = 0;
    for (const int w : kBars)
        units += w;
    const QRectF bars = box.adjusted(box.width() * 0.15, box.height() * 0.22, -box.width() * 0.15,
                                     -box.height() * 0.22);
    // The widths in kBars add up to 24 units. A 120 px box leaves 84 px for the bars after 15
    // percent at each side, so a unit is 3.5 px and the first bar 7 px.
    const qreal unit = bars.width() / units;
    qreal x = bars.left();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    for (int i = 0; i < int(std::size(kBars)); ++i) {
        const qreal w = kBars[i] * unit;
        // Entries at even places are bars and those at odd places are gaps. With 15 entries the
        // code begins and ends with a bar.
        if (i % 2 == 0)
            p.drawRect(QRectF(x, bars.top(), w, bars.height()));
        x += w;
    }
}

BarCodeView::BarCodeView(Navigator &navigator, Params params, QWidget *parent)
    : QWidget(parent), m_navigator(navigator), m_survey(std::move(params.survey)),
      m_readOnly(params.readOnly), m_onChanged(std::move(params.onChanged)),
      m_controller(new TextController(this))
{
    setObjectName(QStringLiteral("barCodeView"));
    const PickLook &l = pickLook();
    const QString title = surveyTitle(m_survey.name, m_survey.obligatoire.value_or(false));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(l.rowGap);
    // The title says what is to be scanned: the picture alone does not.
    column->addWidget(surveyTitleLine(title, params.history, content));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(l.rowGap);
    auto *button = new BarcodeButton(content);
    button->setAccessibleName(title);
    button->setToolTip(uiText(u"Scanner le code-barres"));
    button->setEnabled(!m_readOnly);
    m_scan = button;
    row->addWidget(button);
    m_mark = new MatchMark(MatchMark::Style::Badge, content);
    row->addWidget(m_mark);
    row->addStretch(1);
    column->addLayout(row);
    m_frame = deviceFrame(this, content);
    // m_scanning makes a tap during a running scan do nothing, so two scans cannot be open from
    // one view.
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (m_readOnly || m_scanning)
            return;
        startDetached(scan(), "bar code scan");
    });
    // The mark starts from the reading the survey already carries, so it is right before the first
    // scan; a numeric code is compared in its text form.
    m_shownCode = surveyReadingText(m_survey.value);
    showMark();
}

// Tells a scan that is still waiting that the view is gone. The flag itself lives on in the
// coroutine's copy of the pointer.
BarCodeView::~BarCodeView()
{
    *m_alive = false;
}

QString BarCodeView::scanned() const
{
    return m_controller->text();
}

void BarCodeView::showMark()
{
    m_mark->setMatch(surveyMatch(m_shownCode, m_survey.codeBarres));
}

QCoro::Task<void> BarCodeView::scan()
{
    // Copied into the coroutine before the first wait: m_alive belongs to the view and cannot be
    // read once the view is destroyed.
    const std::shared_ptr<bool> alive = m_alive;
    m_scanning = true;
    Navigator &navigator = m_navigator;
    const std::optional<QString> code = co_await scanCode(navigator);
    // The view may have been destroyed during the scan, so this test comes before any member is
    // used.
    if (!*alive)
        co_return;
    m_scanning = false;
    // A scan that ends without a code empties the controller and stops there: the mark and
    // m_shownCode stay as they were, and nothing is reported.
    m_controller->setText(code.value_or(QString()));
    if (!code || code->isEmpty())
        co_return;
    // The mark judges what was just read, before the caller hands the reading back.
    m_shownCode = *code;
    showMark();
    if (m_onChanged)
        m_onChanged(*code);
}

// ---- NFC ----

NfcButton::NfcButton(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("nfcButton"));
    setText(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize NfcButton::sizeHint() const
{
    const PickLook &l = pickLook();
    return {fontMetrics().horizontalAdvance(text()) + l.nfcIcon + l.nfcIconGap + 2 * l.rowGap,
            l.nfcButtonHeight};
}

// Leaves out the text, which is elided when the button gets less than its preferred width.
QSize NfcButton::minimumSizeHint() const
{
    const PickLook &l = pickLook();
    return {l.nfcIcon + 2 * l.rowGap, l.nfcButtonHeight};
}

void NfcButton::paintEvent(QPaintEvent *)
{
    const PickLook &l = pickLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = isEnabled() ? l.nfcText : l.disabled;
    p.setPen(QPen(isEnabled() ? l.nfcBorder : l.disabled, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), l.nfcButtonRadius,
                      l.nfcButtonRadius);
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    const QFontMetrics fm(f);
    // Text, gap and icon are centred together as one group, and the text is cut to what the rest
    // leaves. At 200 px wide, with a row gap of 8, a 20 px icon, an icon gap of 6 and 80 px of
    // text, room is 158, used is 106 and start is 47.
    const int room = std::max(0, width() - 2 * l.rowGap - l.nfcIcon - l.nfcIconGap);
    const QString shown = fm.elidedText(text(), Qt::ElideRight, room);
    const int used = fm.horizontalAdvance(shown) + l.nfcIconGap + l.nfcIcon;
    const int start = (width() - used) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Right-to-left swaps the two: in the same example the text begins at 200 - 47 - 80 = 73 and
    // the icon at 47, where left-to-right puts them at 47 and 133.
    const QRect textBox(rtl ? width() - start - fm.horizontalAdvance(shown) : start, 0,
                        fm.horizontalAdvance(shown), height());
    const QRect iconBox(rtl ? start : start + used - l.nfcIcon, 0, l.nfcIcon, height());
    p.setPen(ink);
    p.setFont(f);
    // A tag reads left to right in an Arabic form too; a title in its own script's direction.
    p.setLayoutDirection(shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    p.drawText(textBox, Qt::AlignCenter, shown);
    p.setLayoutDirection(layoutDirection());
    p.setFont(pickGlyphFont(l.nfcIcon));
    p.drawText(iconBox, Qt::AlignCenter,
               QString(TarvikIcons::getIconData(QStringLiteral("icon-NFC"))));
}

NfcView::NfcView(NfcReader &reader, Notify &notify, Params params, QWidget *parent)
    : QWidget(parent), m_reader(reader), m_notify(notify), m_readOnly(params.readOnly)
{
    setObjectName(QStringLiteral("nfcView"));
    const PickLook &l = pickLook();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(l.rowGap);
    const Survey &s = params.survey;
    const QString title = surveyTitle(s.name, s.obligatoire.value_or(false));
    // The button shows the title until a tag was read; then the title stands above it.
    if (params.value) {
        // Without a value the title is on the button, so a history control gets a line of its own,
        // pushed to the trailing end by the stretch.
        column->addWidget(surveyTitleLine(title, params.history, content));
    } else if (params.history) {
        auto *top = new QHBoxLayout;
        top->setContentsMargins(0, 0, 0, 0);
        top->addStretch(1);
        params.history->setParent(content);
        top->addWidget(params.history);
        column->addLayout(top);
    }
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(l.rowGap);
    m_button = new NfcButton(params.value.value_or(title), content);
    // The accessible name stays the title even when the button shows the tag, so the button still
    // says which reading it is for.
    m_button->setAccessibleName(title);
    row->addWidget(m_button, 1);
    m_mark = new MatchMark(MatchMark::Style::Stroke, content);
    // Set once from the value the view was made with; the view has no way to take a later tag.
    m_mark->setMatch(surveyMatch(params.value, s.tagNFC));
    row->addWidget(m_mark);
    column->addLayout(row);
    m_unavailable = new QLabel(
            uiText(u"Your device doesn't support NFC or it's turned off in the system settings"),
            content);
    m_unavailable->setObjectName(QStringLiteral("nfcUnavailable"));
    m_unavailable->setProperty("kind", QStringLiteral("surveyHint"));
    m_unavailable->setWordWrap(true);
    column->addWidget(m_unavailable);
    m_frame = deviceFrame(this, content);
    // The tag is read by the screen that holds the view: the button itself reads nothing.
    showAvailability();
    // Started last, because a QCoro task runs at once up to its first real wait: a reader that
    // answers immediately brings the call to showAvailability while the constructor is still
    // running, and the button and hint must exist by then.
    startDetached(askAvailability(), "NFC availability");
}

// A question still waiting then leaves the view alone. The session is stopped whether or not the
// tag was read, through a task that holds pointers to the reader and the notifier and none to the
// view.
NfcView::~NfcView()
{
    *m_alive = false;
    startDetached(stopNfcSession(&m_reader, &m_notify), "NFC session stop");
}

// The first show asks nothing, as the constructor has already asked; each later one asks again.
void NfcView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Back on the screen: the reader may have been switched on meanwhile.
    if (std::exchange(m_shownOnce, true))
        startDetached(askAvailability(), "NFC availability");
}

QCoro::Task<void> NfcView::askAvailability()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Numbers the questions so that the latest one wins: if the view is shown again while question
    // 1 waits, question 2 raises m_asks to 2 and a late answer to 1 is dropped.
    const quint64 ask = ++m_asks;
    NfcReader &reader = m_reader;
    bool available = false;
    try {
        // An exception leaves available at false, so a reader that fails is treated as one that is
        // turned off.
        available = co_await reader.isAvailable();
    } catch (const std::exception &e) {
        qCInfo(lcUi) << "NFC availability:" << e.what();
    }
    // The flag is tested first: m_asks is a member and may be read only while the view exists.
    if (!*alive || ask != m_asks)
        co_return;
    m_available = available;
    showAvailability();
}

// Read-only disables the button but does not bring up the hint, which depends on the reader alone.
void NfcView::showAvailability()
{
    m_button->setEnabled(m_available && !m_readOnly);
    m_unavailable->setVisible(!m_available);
}

// ---- position ----

LocationView::LocationView(Geolocation &geolocation, Notify &notify, Params params, QWidget *parent)
    : QWidget(parent), m_geolocation(geolocation), m_notify(notify), m_readOnly(params.readOnly),
      m_onChanged(std::move(params.onChanged)),
      m_controller(new TextController(params.value.value_or(QString()), this))
{
    setObjectName(QStringLiteral("locationView"));
    const PickLook &l = pickLook();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_input = new BaseInput(BaseInput::Lines::One, m_controller, content);
    m_input->setObjectName(QStringLiteral("locationInput"));
    m_input->setLabel(surveyTitle(params.survey.name, params.survey.obligatoire.value_or(false)));
    // The history control goes to the input's own label line, so no separate title line is built
    // here.
    if (params.history)
        m_input->setLabelTrailing(params.history);
    auto *place
            = new QLabel(QString(TarvikIcons::getIconData(QStringLiteral("icon-localisation"))));
    place->setObjectName(QStringLiteral("locationIcon"));
    place->setFont(pickGlyphFont(l.placeIcon));
    m_input->setSuffix(place);
    // Never typed: a tap fills it, and read-only nothing does.
    if (m_readOnly)
        m_input->setReadOnly(true);
    else
        m_input->setTapOnly(true);
    column->addWidget(m_input);
    m_frame = deviceFrame(this, content);
    connect(m_input, &BaseInput::tapped, this, [this] { locate(); });
}

LocationView::~LocationView()
{
    *m_alive = false;
}

QString LocationView::text() const
{
    return m_controller->text();
}

// A tap while a position is being fetched does nothing. askPosition sets m_locating before its
// first wait, so the flag is up by the time this call returns.
void LocationView::locate()
{
    if (m_readOnly || m_locating)
        return;
    startDetached(askPosition(), "survey position");
}

QCoro::Task<void> LocationView::askPosition()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Taken as locals so that the steps after each wait reach the service without going through
    // the view, which may be gone.
    Geolocation &geo = m_geolocation;
    Notify &notify = m_notify;
    m_locating = true;
    QString refusal;
    std::optional<GeoPosition> position;
    try {
        // Goes from the service to the permission to the position and ends at the first refusal.
        // Each failing path fills refusal and leaves position empty, which is what the code after
        // the waits relies on.
        if (!co_await geo.isServiceEnabled()) {
            refusal = uiText(u"La localisation est désactivée sur cet appareil.");
        } else {
            LocationPermission permission = co_await geo.checkPermission();
            // Only denied can still be changed by asking the user. deniedForever skips the
            // request, and a request that is itself refused falls into the test below.
            if (permission == LocationPermission::denied)
                permission = co_await geo.requestPermission();
            if (permission == LocationPermission::denied
                || permission == LocationPermission::deniedForever) {
                refusal = uiText(u"L'accès à la position a été refusé.");
            } else {
                position = co_await geo.currentPosition();
            }
        }
    } catch (const std::exception &e) {
        qCInfo(lcUi) << "survey position:" << e.what();
        refusal = uiText(u"La position n'a pas pu être obtenue.");
    }
    // With the view gone there is nothing to fill, so neither the position nor a refusal is shown.
    if (!*alive)
        co_return;
    // Cleared on success and on refusal alike, so the user can tap again after an error.
    m_locating = false;
    if (!position) {
        // The input keeps what it showed.
        notify.showSnackBar(refusal, NoticeKind::Error);
        co_return;
    }
    const QString text = surveyPositionText(position->latitude, position->longitude);
    if (m_onChanged)
        m_onChanged(text);
    m_controller->setText(text);
}

} // namespace tarvik
