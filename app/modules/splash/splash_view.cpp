/*
 * Shows one bold, centred label; its font is a changed copy of the label's own, so the family
 * stays the default.
 */
#include "modules/splash/splash_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

SplashView::SplashView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("splash"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Tarvik"), this);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(32);
    font.setBold(true);
    label->setFont(font);
    layout->addWidget(label);
}

} // namespace tarvik
