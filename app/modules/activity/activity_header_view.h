#pragma once

// The search header of the activity screens: a one-line field with the hint "Rechercher" that
// reports each edit of its text. It is 45 high on phones and tablets and 60 on a desktop, by the
// window it is shown in.

#include "components/shared/toolbar.h"

#include <QPointer>

#include <functional>

namespace tarvik::activity_setup {

class ActivityHeaderView final : public SearchInput
{
    Q_OBJECT
public:
    explicit ActivityHeaderView(std::function<void(const QString &)> onChanged,
                                QWidget *parent = nullptr);

    // The height for the window's size class.
    int heightForWindow() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QPointer<QWidget> m_window;
};

} // namespace tarvik::activity_setup
