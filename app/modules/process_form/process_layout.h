#pragma once

// The frame of the process form: the bar with the back arrow and the step tabs, one step tab,
// and the band of a step's action buttons. They keep no state and send no events: each action
// goes back to their creator.

#include "models/process/process_step.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QHBoxLayout;
class QScrollArea;
class QToolButton;

namespace tarvik {

class TranslationService;

// One step tab: the step's number, or a check mark once validated, and its translated name.
class TabItem final : public QWidget
{
    Q_OBJECT
public:
    TabItem(int index, const ProcessDetail &detail,
            const TranslationService *translations = nullptr, QWidget *parent = nullptr);

    int index() const { return m_index; }
    QLabel *badge() const { return m_badge; }
    QLabel *name() const { return m_name; }

Q_SIGNALS:
    void tapped(int index);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_index;
    QLabel *m_badge;
    QLabel *m_name;
};

class ProcessLayoutHeader final : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of the tabs.
    ProcessLayoutHeader(QList<TabItem *> tabs, bool loading, int currentIndex,
                        std::function<void()> back, std::function<void(int)> tabAction,
                        QWidget *parent = nullptr);

    static int preferredHeight();
    QToolButton *backButton() const { return m_back; }
    const QList<TabItem *> &tabs() const { return m_tabs; }
    // Tabs ignore every tap while loading.
    void setLoading(bool loading);
    void setCurrentIndex(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCurrent();

    QToolButton *m_back;
    QList<TabItem *> m_tabs;
    QWidget *m_bar;
    QScrollArea *m_scroll = nullptr;
    int m_current = -1;
    bool m_loading = false;
};

class ProcessLayoutFooter final : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of the children; while loading only a spinner shows.
    ProcessLayoutFooter(QList<QWidget *> children, bool loading, bool vertical,
                        QWidget *parent = nullptr);

    QWidget *spinner() const { return m_spinner; }

private:
    QWidget *m_spinner = nullptr;
};

} // namespace tarvik
