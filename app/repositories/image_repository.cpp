/*
 * Posts the path of an SVG image to the server's converter and returns the answer body without
 * reading it, null included.
 */
#include "repositories/image_repository.h"

#include "config/api_client.h"

namespace tarvik {

QCoro::Task<Value> ImageRepository::convertImageSVGToPNG(QString svgPath)
{
    QCoro::Task<ApiResponse> call = m_api.post(QStringLiteral("/api/convert_svg_to_png"),
                                               Value(ValueMap{{"svgPath", std::move(svgPath)}}));
    const ApiResponse response = co_await call;
    co_return response.data;
}

} // namespace tarvik
