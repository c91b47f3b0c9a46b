#pragma once

// The progress of the capture in hand, as a bar with its percentage, laid over a reading step.

#include <QWidget>

namespace tarvik {

class ActivityCaptureBloc;

class ActivityProgressView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 15;

    explicit ActivityProgressView(const ActivityCaptureBloc &capture, QWidget *parent = nullptr);

    // The percentage shown, kept within 0 to 100.
    int shownProgress() const { return m_progress; }
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setProgress(int progress);

    int m_progress = 0;
};

} // namespace tarvik
