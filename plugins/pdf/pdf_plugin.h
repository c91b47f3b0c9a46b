#pragma once

#include "platform/pdf_support.h"

namespace tarvik::plugins {

// Over Qt PDF: pages are rendered by Qt's own PDF engine.
class PdfPlugin final : public PdfSupport
{
public:
    PdfViewer *createViewer(QWidget *parent) override;
    QList<QSizeF> pageSizes(const QString &path) override;
};

} // namespace tarvik::plugins
