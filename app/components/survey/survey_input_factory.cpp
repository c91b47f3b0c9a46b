/*
 * Looks up a reading's type in a table of makers, filled on first use by the three add functions
 * and then kept unchanged. A type without an entry, and a maker that returns null, both end in the
 * same zero-sized placeholder.
 */
#include "components/survey/survey_input_factory.h"

#include <QWidget>

namespace tarvik {

namespace {

// Each kind of input adds its types here, one line per file; keep one line between them.
SurveyInputTable makeSurveyInputTable()
{
    SurveyInputTable table;
    addValueInputs(table);
    addMediaInputs(table);

    addPickInputs(table);

    return table;
}

const SurveyInputTable &surveyInputTable()
{
    static const SurveyInputTable table = makeSurveyInputTable();
    return table;
}

} // namespace

QWidget *makeSurveyPlaceholder(QWidget *parent)
{
    auto *placeholder = new QWidget(parent);
    placeholder->setObjectName(QStringLiteral("surveyPlaceholder"));
    placeholder->setFixedSize(0, 0);
    return placeholder;
}

bool hasSurveyInputView(qint64 type)
{
    return type >= 0 && surveyInputTable().contains(type);
}

QWidget *makeSurveyInput(const SurveyInputRequest &request)
{
    const qint64 type = request.survey.type;
    if (type >= 0) {
        const auto found = surveyInputTable().constFind(type);
        // An entry may hold an empty std::function, and calling one would throw, so the maker
        // itself is tested too.
        if (found != surveyInputTable().constEnd() && *found) {
            if (QWidget *view = (*found)(request))
                return view;
        }
    }
    return makeSurveyPlaceholder(request.parent);
}

} // namespace tarvik
