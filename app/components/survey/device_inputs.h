#pragma once

// The inputs that take their value from a device: a bar code read by the scan page, an NFC tag
// compared with the expected one, and the current position. The bar code and NFC inputs show
// whether the value is the one the reading expects. Read-only, none of them starts its device.

#include "blocs/status/status_cubit.h"
#include "models/activity/survey.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace tarvik {

class BaseInput;
class CapTureBox;
class Geolocation;
class Navigator;
class NfcReader;
class Notify;
class PlatformRegistry;
class Registry;
class TextController;

// What the device and state inputs use, from the window and the platform. A service the
// platform lacks is a null object: the NFC input then says the device has no NFC, the position
// input that no position can be had.
struct SurveyDeviceServices
{
    Navigator &navigator;
    Notify &notify;
    Geolocation &geolocation;
    NfcReader &nfc;
    const StateHolder<StatusState> &statuses;

    static SurveyDeviceServices from(Registry &registry, Navigator &navigator, Notify &notify,
                                     const PlatformRegistry *platform);
};

// The null objects of a caller that gives no services: nothing can be scanned, read or located,
// and no state is offered.
const SurveyDeviceServices &absentSurveyDevices();
NfcReader &noNfcReader();
Geolocation &noSurveyGeolocation();

// The position as the reading keeps it: latitude, ", ", longitude, each the shortest decimal
// text that reads back to the same number ("45.0, 5.25").
QString surveyPositionText(double latitude, double longitude);

// Whether a value is the expected one: none without a value.
enum class SurveyMatch { None, Matches, Differs };
SurveyMatch surveyMatch(const std::optional<QString> &value,
                        const std::optional<QString> &expected);
// The text of a reading's value; none when it has none.
std::optional<QString> surveyReadingText(const Value &value);

// The mark beside a bar code or a tag: a green tick when it matches, a red cross when not.
class MatchMark final : public QWidget
{
    Q_OBJECT
public:
    enum class Style {
        Badge, // a tick in a green disc, a cross in a red ring (the bar code)
        Stroke, // the tick or the cross alone (the tag)
    };
    MatchMark(Style style, QWidget *parent = nullptr);
    void setMatch(SurveyMatch match);
    SurveyMatch match() const { return m_match; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
    SurveyMatch m_match = SurveyMatch::None;
};

// The bar-code picture that opens the scan page.
class BarcodeButton final : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BarcodeButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};

class BarCodeView final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        Survey survey{};
        std::optional<QString> value{};
        bool readOnly = false;
        QWidget *history = nullptr; // taken over
        std::function<void(const QString &)> onChanged{};
    };
    // `navigator` opens the scan page and must outlive the view.
    BarCodeView(Navigator &navigator, Params params, QWidget *parent = nullptr);
    ~BarCodeView() override;

    QAbstractButton *scanButton() const { return m_scan; }
    MatchMark *mark() const { return m_mark; }
    // The last text a scan gave; empty after a scan closed without one.
    QString scanned() const;
    CapTureBox *frame() const { return m_frame; }

private:
    QCoro::Task<void> scan();
    void showMark();

    Navigator &m_navigator;
    Survey m_survey;
    bool m_readOnly;
    std::function<void(const QString &)> m_onChanged;
    TextController *m_controller;
    std::optional<QString> m_shownCode; // the code the mark judges
    bool m_scanning = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QAbstractButton *m_scan;
    MatchMark *m_mark;
    CapTureBox *m_frame;
};

// The outlined button of a tag: the tag read, or the reading's title, and the NFC glyph.
class NfcButton final : public QAbstractButton
{
    Q_OBJECT
public:
    NfcButton(const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class NfcView final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        Survey survey{};
        std::optional<QString> value{}; // the tag read for this reading
        bool readOnly = false;
        QWidget *history = nullptr; // taken over
    };
    // Both must outlive the view; the reader is asked to stop its session when the view goes.
    NfcView(NfcReader &reader, Notify &notify, Params params, QWidget *parent = nullptr);
    ~NfcView() override;

    bool isAvailable() const { return m_available; }
    NfcButton *button() const { return m_button; }
    MatchMark *mark() const { return m_mark; }
    QLabel *unavailableText() const { return m_unavailable; }
    CapTureBox *frame() const { return m_frame; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<void> askAvailability();
    void showAvailability();

    NfcReader &m_reader;
    Notify &m_notify;
    bool m_readOnly;
    bool m_available = false;
    bool m_shownOnce = false;
    quint64 m_asks = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    NfcButton *m_button;
    MatchMark *m_mark;
    QLabel *m_unavailable;
    CapTureBox *m_frame;
};

class LocationView final : public QWidget
{
    Q_OBJECT
public:
    struct Params
    {
        Survey survey{};
        std::optional<QString> value{}; // "latitude, longitude"
        bool readOnly = false;
        QWidget *history = nullptr; // taken over
        std::function<void(const QString &)> onChanged{};
    };
    // Both must outlive the view.
    LocationView(Geolocation &geolocation, Notify &notify, Params params,
                 QWidget *parent = nullptr);
    ~LocationView() override;

    BaseInput *input() const { return m_input; }
    QString text() const;
    bool isLocating() const { return m_locating; }
    CapTureBox *frame() const { return m_frame; }
    // Asks for the position, as a tap on the input does.
    void locate();

private:
    QCoro::Task<void> askPosition();

    Geolocation &m_geolocation;
    Notify &m_notify;
    bool m_readOnly;
    std::function<void(const QString &)> m_onChanged;
    TextController *m_controller;
    bool m_locating = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    BaseInput *m_input;
    CapTureBox *m_frame;
};

} // namespace tarvik
