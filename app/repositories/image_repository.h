#pragma once

// Server-side conversion of a plan's SVG image into PNG.

#include "core/value.h"

#include <QCoro/QCoroTask>

#include <QString>

namespace tarvik {

class ApiClient;

class ImageRepository
{
public:
    explicit ImageRepository(ApiClient &api) : m_api(api) { }
    // The answer as it came (null when empty); the converted image's path is under "pngPath".
    QCoro::Task<Value> convertImageSVGToPNG(QString svgPath);

private:
    ApiClient &m_api;
};

} // namespace tarvik
