#pragma once

// The page that reads one QR code, bar code or data matrix from a hand-held scanner that types
// like a keyboard, then Enter. It holds no camera: a hidden field keeps the keyboard focus and
// takes what the scanner types.

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace tarvik {

class Navigator;

class ScanQrCode : public QWidget
{
    Q_OBJECT

public:
    // Closes itself through `navigator`: with the text read, or with no result when cancelled.
    explicit ScanQrCode(Navigator &navigator, QWidget *parent = nullptr);
    ~ScanQrCode() override;

    QLineEdit *field() const { return m_field; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void keepFocus();
    void submit();

    Navigator &m_navigator;
    QLineEdit *m_field;
    bool m_closed = false;
};

// Opens the scanning page and waits for it: the text read, never empty, or nothing when the
// user cancelled.
QCoro::Task<std::optional<QString>> scanCode(Navigator &navigator);

} // namespace tarvik
