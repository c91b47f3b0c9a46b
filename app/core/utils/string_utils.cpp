#include "core/utils/string_utils.h"

#include <QLocale>

namespace tarvik {

bool isBlank(QStringView text)
{
    return text.trimmed().isEmpty();
}

std::optional<QString> firstNonEmpty(const QList<std::optional<QString>> &texts)
{
    for (const auto &text : texts) {
        if (text && !isBlank(*text))
            return *text;
    }
    return std::nullopt;
}

std::optional<double> parseCustomNumber(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString kept;
    kept.reserve(text->size());
    for (QChar c : *text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            kept.append(c);
        else if (u == u',' || u == u'.')
            kept.append(u'.');
    }
    // The C locale reads "." as the decimal point whatever the process locale is, and takes no
    // group separators, so "1.2.3" fails as it should.
    bool ok = false;
    const double value = QLocale::c().toDouble(kept, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString safeConcat(const QString &first, const std::optional<QString> &second)
{
    QString result = isBlank(first) ? QString() : first;
    if (second && !isBlank(*second))
        result += *second;
    return result;
}

} // namespace tarvik
