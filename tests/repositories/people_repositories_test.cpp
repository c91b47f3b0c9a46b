/*
 * Runs the repositories for people, evaluations, qualifications, questions and settings against a
 * fake HTTP server, from the request sent to the value returned. Two large tables go through
 * runCases: a row gives a route, the answer served there, a check that calls a repository, the
 * expected target and, for many writes, the body. The checks build their repository on the
 * fixture's client and wait with runSync. The first table holds good answers, the second tells
 * which failures become empty results and which reach the caller. The remaining tests take an
 * unreachable server, a call that needs no request, and requests that are not waited for.
 */
#include "core/json_reader.h"
#include "repositories/evaluation_repository.h"
#include "repositories/habilitation_repository.h"
#include "repositories/personnel_record_repositories.h"
#include "repositories/qcm_setting_repository.h"
#include "repositories/question_repository.h"
#include "repositories/user_repository.h"
#include "repositories/user_setting_repository.h"

#include "server_request_cases.h"
#include "support/log_capture.h"

#include <algorithm>
#include <memory>

using namespace tarvik;
using namespace tarvik::testing;

namespace {

// The company id 99 differs from the company 5 that the tests ask for, so a result shows whether
// its company came from the answer or from the request.
const QByteArray kUser = R"({"id":7,"nom":"Doe","prenom":"Ann","companyId":99})";
// Adjacent literals join into one object: the first ends after the comma behind numberQuestion,
// and the second goes on with isActive.
const QByteArray kQuestion = R"({"questionId":5,"question":"Why?","numberQuestion":1,)"
                             R"("isActive":true,"comment":"","area":[],"answers":[]})";
// The record sits under content, where the attempt calls look for it. Its id 2 lets a check see
// that the inner record was read.
const QByteArray kAttempt = R"({"content":{"id":2,"calculationMethod":1,"score":0}})";

class PeopleRepositoriesTest : public ServerTest
{ };

TEST_F(PeopleRepositoriesTest, SendsExactRequestsAndMapsAnswers)
{
    // The lambdas capture this to reach the fixture's client; they build a fresh repository in
    // each row, so rows share no repository state.
    runCases({
            // People and profiles.
            {"company people carry the asked company", "GET", "/api/getCompanyPersonnel/5",
             jsonAnswer("[" + kUser + "]"),
             [this] {
                 // The size is asserted before the index is used, because an empty list has no
                 // users[0] to read.
                 const QList<User> users = runSync(UserRepository(client).getUsers(5));
                 ASSERT_EQ(users.size(), 1);
                 EXPECT_EQ(users[0].prenom, "Ann");
                 // The answer says 99; the company passed to getUsers wins and gives 5.
                 EXPECT_EQ(users[0].companyId, 5);
             },
             "/api/getCompanyPersonnel/5"},
            {"qualified people of a company", "POST", "/api/utilisateur/entreprise",
             jsonAnswer("[" + kUser + "]"),
             [this] {
                 // Here the company travels in the body as entreprise_id, and is_habilitation is
                 // put in by the repository. Again 5 replaces the 99 of the answer.
                 EXPECT_EQ(runSync(UserRepository(client).getUsersByCompany(5))[0].companyId, 5);
             },
             "/api/utilisateur/entreprise", R"({"entreprise_id":5,"is_habilitation":true})"},
            {"contractors of a client", "GET", "/api/entreprise/getPrestatairesByClient/5",
             jsonAnswer(R"([{"id":3,"libelle":"Acme"}])"),
             [this] {
                 // The method and the route spell the word for contractors differently. Renaming
                 // the method is harmless to the server, but the path has to stay as the row
                 // states it.
                 EXPECT_EQ(runSync(UserRepository(client).getPrestairesByCompany(5))[0].libelle,
                           "Acme");
             },
             "/api/entreprise/getPrestatairesByClient/5"},
            {"people of contractors by company, entries without users left out", "POST",
             "/api/utilisateur/entreprises",
             jsonAnswer(R"([{"entrepriseId":3,"users":[)" + kUser
                        + R"(]},)"
                          R"({"entrepriseId":4,"users":null},{"entrepriseId":6},)"
                          R"({"entrepriseId":3,"users":[{"id":8,"nom":"Roe","prenom":"Bo"}]}])"),
             [this] {
                 // Three companies are asked for and four entries come back: 3 with Ann, 4 with
                 // null users, 6 without the key, and 3 again with Bo. Null and missing users both
                 // drop the entry instead of leaving an empty list under the company.
                 const auto byCompany
                         = runSync(UserRepository(client).getPrestaireUsers({3, 4, 6}));
                 // Companies 4 and 6 must be absent, not present with no people. Asserting the
                 // keys first also makes sure that 3 exists before it is looked up.
                 ASSERT_EQ(byCompany.keys(), QList<qint64>({3}));
                 // A later entry of the same company replaces the earlier one.
                 ASSERT_EQ(byCompany[3].size(), 1);
                 // Bo has id 8 and Ann has 7, so this tells which of the two entries was kept.
                 EXPECT_EQ(byCompany[3][0].id, 8);
                 // Bo's record carries no company of its own; this 3 comes from the entrepriseId
                 // of the entry around it.
                 EXPECT_EQ(byCompany[3][0].companyId, 3);
             },
             "/api/utilisateur/entreprises", R"({"entrepriseIds":[3,4,6]})"},
            {"one person", "GET", "/api/loadPersonnelById/7", jsonAnswer(kUser),
             [this] { EXPECT_EQ(runSync(UserRepository(client).getUserById(7)).companyId, 99); },
             "/api/loadPersonnelById/7"},
            {"profiles carry the asked company", "GET", "/api/profil/get/5",
             jsonAnswer(R"([{"id":1,"libelle":"Admin","aliasLibelle":"A","companyId":2}])"),
             [this] { EXPECT_EQ(runSync(UserRepository(client).getProfils(5))[0].companyId, 5); },
             "/api/profil/get/5"},
            {"possible profiles", "GET", "/api/utilisateur/profils/7",
             jsonAnswer(R"([{"id":1,"libelle":"Admin","aliasLibelle":"A","companyId":2}])"),
             [this] {
                 // The argument 7 ends up in the path and is no company, so the profile keeps the
                 // 2 of the answer. The row before gets 5 from the same record, because getProfils
                 // is given the company.
                 EXPECT_EQ(runSync(UserRepository(client).getPossibleProfils(7))[0].companyId, 2);
             },
             "/api/utilisateur/profils/7"},
            {"typed address stays one path segment", "GET", "/checkMail/a b/c?d#e@x.fr",
             jsonAnswer("true"),
             [this] { EXPECT_TRUE(runSync(UserRepository(client).checkMail("a b/c?d#e@x.fr"))); },
             "/checkMail/a%20b%2Fc%3Fd%23e@x.fr"},
            {"profile write gives the stored record", "POST", "/api/insertUserAndPersonnel",
             jsonAnswer(R"({"id":7,"saved":true})"),
             [this] {
                 // The result is the map the server answered, not the one sent: saved is in it and
                 // nom is not.
                 EXPECT_EQ(runSync(UserRepository(client).setProfil({{"id", 7}, {"nom", "Doe"}})),
                           (ValueMap{{"id", 7}, {"saved", true}}));
             },
             "/api/insertUserAndPersonnel", R"({"id":7,"nom":"Doe"})"},
            {"avatar gives its path", "POST", "/api/image/upload_base64",
             jsonAnswer(R"({"id":1,"path":"u/7.png"})"),
             [this] {
                 // Just the path is handed back; the id beside it in the answer is dropped.
                 EXPECT_EQ(runSync(UserRepository(client).updateAvatar({{"photoBase64", "AAA="}})),
                           "u/7.png");
             },
             "/api/image/upload_base64", R"({"photoBase64":"AAA="})"},
            {"profile assignments, answer unread", "PUT", "/api/utilisateur/update_profils",
             FakeAnswer::empty(200),
             [this] {
                 // The key is text because JSON object keys are text, and its value goes out as
                 // the list [1,2]. The answer has no body at all, so trying to read it as JSON
                 // would break this call.
                 runSync(UserRepository(client).updateProfils({{"7", ValueList{1, 2}}}));
             },
             "/api/utilisateur/update_profils", R"({"7":[1,2]})"},

            // Evaluations.
            {"past evaluations", "GET", "/api/getPersonnelEvaluationWithFile/7",
             jsonAnswer(R"([{"id":1,"score":"80","resultat":true}])"),
             [this] {
                 // The answer holds the score as the text "80" and the comparison is with the
                 // number 80, so the mapping has to convert it.
                 EXPECT_EQ(
                         runSync(EvaluationRepository(client).getPersonnelEvaluationWithFile(7))[0]
                                 .score,
                         80);
             },
             "/api/getPersonnelEvaluationWithFile/7"},
            {"questionnaire attempt sends the setting only", "POST",
             "/api/habilitation_evaluation/add", jsonAnswer(kAttempt),
             [this] {
                 // With true, the first argument is sent as qcmSettingId, and the key for models
                 // is left out altogether rather than sent as null. The flag itself does not
                 // appear in the body.
                 EXPECT_EQ(runSync(EvaluationRepository(client).addHabilitationEvaluation(4, "qcm",
                                                                                          true))
                                   .id,
                           2);
             },
             "/api/habilitation_evaluation/add", R"({"qcmSettingId":4,"evaluationType":"qcm"})"},
            {"qualification attempt sends the models only", "POST",
             "/api/habilitation_evaluation/add", jsonAnswer(kAttempt),
             [this] {
                 // With false, the first argument is a list and goes out as habilitationModeleIds.
                 // Value and flag belong together: a number with true, a list with false.
                 runSync(EvaluationRepository(client).addHabilitationEvaluation(ValueList{1, 2},
                                                                                "nfc", false));
             },
             "/api/habilitation_evaluation/add",
             R"({"habilitationModeleIds":[1,2],"evaluationType":"nfc"})"},
            {"settings of a questionnaire", "POST", "/api/habilitation_evaluation_setting/get",
             jsonAnswer(R"({"content":{"id":3,"calculationMethod":2,"commonQuestionNumberCode":2,)"
                        R"("totalQuestionNumberCode":5,"qcmSetting":{"id":4}}})"),
             [this] {
                 // The record holds two ids: 3 is its own, and 4 belongs to the nested qcmSetting.
                 // Reading the questionnaire's id from the wrong level would give 3 for both.
                 const EvaluationSetting s
                         = runSync(EvaluationRepository(client).getEvaluationSetting("qcm", 4));
                 EXPECT_EQ(s.id, 3);
                 EXPECT_EQ(s.qcmSettingId, 4);
                 EXPECT_EQ(s.totalQuestionNumberCode, 5);
             },
             "/api/habilitation_evaluation_setting/get",
             R"({"qcmSettingId":4,"evaluationType":"qcm"})"},
            {"settings none on the server: the defaults", "POST",
             "/api/habilitation_evaluation_setting/get", jsonAnswer(R"({"content":null})"),
             [this] {
                 // Without a questionnaire the key is still sent, as an explicit null. A null
                 // content is no error but yields the defaults, written out here field by field so
                 // that a changed default fails the row.
                 EXPECT_EQ(runSync(EvaluationRepository(client).getEvaluationSetting("nfc",
                                                                                     std::nullopt)),
                           (EvaluationSetting{0, 1, 1, std::nullopt, 0, 4}));
             },
             "/api/habilitation_evaluation_setting/get",
             R"({"qcmSettingId":null,"evaluationType":"nfc"})"},
            {"settings without content: the defaults", "POST",
             "/api/habilitation_evaluation_setting/get", jsonAnswer("{}"),
             [this] {
                 // Here the content key is missing instead of null. The expectation calls
                 // defaults() where the row above writes the values out, so the two rows together
                 // catch a change made in one place alone.
                 EXPECT_EQ(runSync(EvaluationRepository(client).getEvaluationSetting("nfc",
                                                                                     std::nullopt)),
                           EvaluationSetting::defaults());
             },
             "/api/habilitation_evaluation_setting/get"},
            {"answers", "POST", "/api/habilitation_evaluation_answer/set", FakeAnswer::empty(200),
             [this] {
                 // The outer braces make a list of one map, which goes out as the answers array;
                 // the 2 after it becomes evaluationId.
                 runSync(EvaluationRepository(client).setHabilitationEvaluationAnswer(
                         {ValueMap{{"answerId", 1}}}, 2));
             },
             "/api/habilitation_evaluation_answer/set",
             R"({"answers":[{"answerId":1}],"evaluationId":2})"},
            {"score", "POST", "/api/habilitation_evaluation/get_score",
             jsonAnswer(R"({"content":75})"),
             [this] {
                 // Content is the bare number 75 here, not a record as in the attempt rows. The
                 // arguments go out as evaluationId and methodCode, in that order.
                 EXPECT_EQ(runSync(EvaluationRepository(client).getHabilitationScore(2, 1)), 75);
             },
             "/api/habilitation_evaluation/get_score", R"({"evaluationId":2,"methodCode":1})"},
            {"closing an attempt", "POST", "/api/habilitation_evaluation/update",
             jsonAnswer(kAttempt),
             [this] {
                 // Four of the five arguments are numbers, so a swapped pair would still compile.
                 // In order they are calculationMethod 1, endDate, id 2, score 75 and
                 // successThreshold 60; as the values differ, a swap shows in the body.
                 runSync(EvaluationRepository(client).updateHabilitationEvaluation(
                         1, "2026-12-15 10:00:00", 2, 75, 60));
             },
             "/api/habilitation_evaluation/update",
             R"({"calculationMethod":1,"endDate":"2026-12-15 10:00:00","id":2,"score":75,)"
             R"("successThreshold":60})"},

            // Qualifications, questions and questionnaires.
            {"qualification domains", "GET", "/api/get_habilitation_domain",
             jsonAnswer(R"([{"id":1,"libelle":"Electrical"}])"),
             [this] {
                 // Whole records are compared, so the id and the label must both match.
                 EXPECT_EQ(runSync(HabilitationRepository(client).getHabilitationDomain()),
                           (QList<HabilitationDomain>{{1, "Electrical"}}));
             },
             "/api/get_habilitation_domain"},
            {"qualifications", "GET", "/api/habilitation/get_habilitations",
             jsonAnswer(R"([{"id":1,"habilitation_modele_id":9}])"),
             [this] {
                 // The record's own id is 1 and the model's is 9, so reading the wrong key would
                 // give 1.
                 EXPECT_EQ(runSync(HabilitationRepository(client).getHabilitationList())[0]
                                   .habilitationModeleId,
                           9);
             },
             "/api/habilitation/get_habilitations"},
            {"models chosen for a person", "GET", "/api/habilitation_utilisateur_setting/7",
             jsonAnswer(R"([{"habilitation_modele_id":9},{"habilitation_modele_id":3}])"),
             [this] {
                 // The records are reduced to their model ids in the order received, 9 before 3; a
                 // sorted result would fail.
                 EXPECT_EQ(runSync(HabilitationRepository(client).getHabilitationSelect(7)),
                           QList<qint64>({9, 3}));
             },
             "/api/habilitation_utilisateur_setting/7"},
            {"qualification models", "GET", "/api/get_habilitation_info",
             jsonAnswer(R"({"habilitationModeles":[{"id":9,"libelle":"B1"}]})"),
             [this] {
                 // The models come wrapped in an object under habilitationModeles, unlike the
                 // domains, which are a bare array.
                 EXPECT_EQ(runSync(HabilitationRepository(client).getHabilitationInfoList())[0]
                                   .libelle,
                           "B1");
             },
             "/api/get_habilitation_info"},
            {"questions of a questionnaire keep the server's order", "POST",
             "/api/search_questions",
             jsonAnswer(R"({"q2":)" + kQuestion + R"(,"q1":)" + kQuestion + "}"),
             [this] {
                 // True marks the first argument as a questionnaire, sent as qcm_setting_id. The
                 // answer is an object with q2 before q1, and the result is a sequence of pairs,
                 // because a map sorted by key would put q1 first.
                 const KeyedQuestions questions
                         = runSync(QuestionRepository(client).getQuestions(4, true));
                 // Both questions have questionId 5, yet two entries must come out: the outer key
                 // tells them apart, not the id.
                 ASSERT_EQ(questions.size(), 2);
                 EXPECT_EQ(questions[0].first, "q2");
                 EXPECT_EQ(questions[1].first, "q1");
                 EXPECT_EQ(questions[1].second.question, "Why?");
             },
             "/api/search_questions", R"({"qcm_setting_id":4})"},
            {"questions by id", "POST", "/api/search_questions", jsonAnswer("{}"),
             [this] {
                 // False sends the list under questionId instead. An object without members is a
                 // valid answer that holds no questions, not an error.
                 EXPECT_TRUE(
                         runSync(QuestionRepository(client).getQuestions(ValueList{5, 6}, false))
                                 .isEmpty());
             },
             "/api/search_questions", R"({"questionId":[5,6]})"},
            {"question mixture", "POST", "/api/qcm_question/get_qcm_mixture",
             jsonAnswer(R"([{"id":5},{"id":6}])"),
             [this] {
                 // The 3 goes out as maxCommonCount and the 10 as maxCount. No flag is passed, yet
                 // the body has isQcm false for "nfc". The records of the answer are reduced to
                 // their ids.
                 EXPECT_EQ(runSync(QuestionRepository(client).getMixtureQCM("nfc", {1, 2}, 3, 10)),
                           QList<qint64>({5, 6}));
             },
             "/api/qcm_question/get_qcm_mixture",
             R"({"habilitationModeleIds":[1,2],"isQcm":false,"maxCommonCount":3,"maxCount":10,)"
             R"("evaluationType":"nfc"})"},
            {"question ids of models", "POST", "/api/qcm/question/gets",
             jsonAnswer(R"([{"id":5}])"),
             [this] {
                 // The caller gives just the model ids; isNFC true and the explicit null for
                 // qcmSettingId are put in by the repository.
                 EXPECT_EQ(runSync(QuestionRepository(client).getQuestionIds({1})),
                           QList<qint64>{5});
             },
             "/api/qcm/question/gets",
             R"({"habilitationModeleIds":[1],"isNFC":true,"qcmSettingId":null})"},
            {"questionnaires come unselected", "GET", "/api/qcm_setting/get_all",
             jsonAnswer(R"([{"id":4,"name":"Safety","selected":true}])"),
             [this] {
                 // The server says selected, and the result must still say false: this list does
                 // not tell what a person has chosen. That comes from getQcmSettingChecked in the
                 // next row.
                 EXPECT_EQ(runSync(QcmSettingRepository(client).getQcmSetting()),
                           (QList<QcmSetting>{{4, "Safety", false}}));
             },
             "/api/qcm_setting/get_all"},
            {"questionnaires chosen for a person", "GET", "/api/qcm_setting_utilisateur_setting/7",
             jsonAnswer(R"([{"qcm_setting_id":4}])"),
             [this] {
                 // The records are reduced to qcm_setting_id, so the result can be matched with
                 // the ids from getQcmSetting.
                 EXPECT_EQ(runSync(QcmSettingRepository(client).getQcmSettingChecked(7)),
                           QList<qint64>{4});
             },
             "/api/qcm_setting_utilisateur_setting/7"},

            // A person's records and the user's settings.
            {"trainings", "GET", "/api/getPersonnelFormationWithFile/7",
             jsonAnswer(R"([{"id":1,"date":"2026-01-02","libelle":"First aid"}])"),
             [this] {
                 EXPECT_EQ(
                         runSync(FormationsRepository(client).getFormationsByUserId(7))[0].libelle,
                         "First aid");
             },
             "/api/getPersonnelFormationWithFile/7"},
            {"medical visits", "GET", "/api/getPersonnelVisiteWithFile/7",
             jsonAnswer(R"([{"id":1,"date":"2026-01-02"}])"),
             [this] {
                 // The date is compared as text, so it must keep the form in which the server sent
                 // it.
                 EXPECT_EQ(runSync(VisiteMedicaleRepository(client).getVisiteMedicaleByUserId(7))[0]
                                   .date,
                           "2026-01-02");
             },
             "/api/getPersonnelVisiteWithFile/7"},
            {"medical examinations", "GET", "/api/medical_examination",
             jsonAnswer(R"([{"id":3,"name":"Eyes"}])"),
             [this] {
                 EXPECT_EQ(runSync(MedicalExaminationRepository(client).getMedicalExamination())[0]
                                   .name,
                           "Eyes");
             },
             "/api/medical_examination"},
            {"personal qualifications", "GET", "/api/getPersonnelHabilitationWithFile/7",
             jsonAnswer(R"([{"id":1,"libelle":"B1"}])"),
             [this] {
                 EXPECT_EQ(runSync(HabilitationPersonalRepository(client).getHabilitationByUserId(
                                   7))[0]
                                   .libelle,
                           "B1");
             },
             "/api/getPersonnelHabilitationWithFile/7"},
            {"questionnaire results", "GET", "/api/qcm_personnel/get_by_personnel_id/7",
             jsonAnswer(R"([{"id":1,"qcm_name":"Safety","result":true}])"),
             [this] {
                 EXPECT_TRUE(runSync(QcmPersonalRepository(client).getQcmByUserId(7))[0].result);
             },
             "/api/qcm_personnel/get_by_personnel_id/7"},
            {"user settings", "GET", "/api/utilisateur/settings",
             jsonAnswer(R"({"filters":{"a":1}})"),
             [this] {
                 // Nested objects must stay maps: filters holds another map with a equal to 1, the
                 // same shape that updateSetting takes as its value.
                 EXPECT_EQ(runSync(UserSettingRepository(client).getAllSettings()),
                           (ValueMap{{"filters", ValueMap{{"a", 1}}}}));
             },
             "/api/utilisateur/settings"},
            {"one setting", "POST", "/api/utilisateur/save_setting", FakeAnswer::empty(200),
             [this] {
                 // The setting goes out as a key and a value, not as an object named after it, so
                 // the request touches on no other setting.
                 runSync(UserSettingRepository(client).updateSetting("filters",
                                                                     ValueMap{{"a", 1}}));
             },
             "/api/utilisateur/save_setting", R"({"key":"filters","value":{"a":1}})"},
    });
}

// Three rules meet here. Contractors, their people, domains and qualifications have bad answers
// that end as an empty list. Trainings, visits and examinations throw a fixed message when the
// answer is no list. The remaining calls let an ApiError or AnswerShapeError through. Moving a
// call from one rule to another changes what its callers must handle.
TEST_F(PeopleRepositoriesTest, FailureRulesAndNeutralResults)
{
    // Shared by two rows: a status of 500 and a single contractor without a list around it must
    // end the same way, with no exception.
    const auto noContractors = [this] {
        EXPECT_TRUE(runSync(UserRepository(client).getPrestairesByCompany(5)).isEmpty());
    };
    // Among its rows is a user that is the number 1 instead of an object, which leaves nothing at
    // all for company 3, not even an empty entry.
    const auto noPeople = [this] {
        EXPECT_TRUE(runSync(UserRepository(client).getPrestaireUsers({3})).isEmpty());
    };
    // Used with 204, which HTTP counts as success; the domains are then empty and the missing body
    // is no error.
    const auto noDomains = [this] {
        EXPECT_TRUE(runSync(HabilitationRepository(client).getHabilitationDomain()).isEmpty());
    };
    // These paths hold nothing that needs escaping, so one constant serves as both the route and
    // the expected target.
    const char *contractors = "/api/entreprise/getPrestatairesByClient/5";
    const char *people = "/api/utilisateur/entreprises";

    // Rows that expect an empty result still state their target, since an empty list could also
    // come from a call that sent nothing.
    runCases({
            {"contractors: refused", "GET", contractors, jsonAnswer("[]", 500), noContractors,
             contractors},
            {"contractors: an object", "GET", contractors, jsonAnswer(R"({"id":3})"), noContractors,
             contractors},
            {"people of contractors: refused", "POST", people, jsonAnswer("[this]", 500), noPeople,
             people},
            {"people of contractors: a company id as text", "POST", people,
             jsonAnswer(
                     R"([{"entrepriseId":3,"users":[this]},{"entrepriseId":"4","users":[this]}])"),
             noPeople, people},
            {"people of contractors: a user that is no object", "POST", people,
             jsonAnswer(R"([{"entrepriseId":3,"users":[1]}])"), noPeople, people},
            {"people of contractors: no list", "POST", people, jsonAnswer("{}"), noPeople, people},
            {"domains at another success status", "GET", "/api/get_habilitation_domain",
             FakeAnswer::empty(204), noDomains, "/api/get_habilitation_domain"},
            {"domain without label", "GET", "/api/get_habilitation_domain",
             jsonAnswer(R"([{"id":1,"libelle":null}])"),
             [this] {
                 // At status 200 the records are read strictly: a null label throws, in contrast
                 // to the empty list that status 204 gives.
                 EXPECT_THROW(runSync(HabilitationRepository(client).getHabilitationDomain()),
                              JsonTypeError);
             },
             "/api/get_habilitation_domain"},
            {"qualifications at another success status", "GET",
             "/api/habilitation/get_habilitations", jsonAnswer(R"([{"id":"x"}])", 201),
             [this] {
                 // Status 201 gives an empty list although the body has an entry, one whose id is
                 // a text where the good row has a number.
                 EXPECT_TRUE(
                         runSync(HabilitationRepository(client).getHabilitationList()).isEmpty());
             },
             "/api/habilitation/get_habilitations"},
            {"trainings need a list", "GET", "/api/getPersonnelFormationWithFile/7",
             jsonAnswer(R"({"id":1})"),
             [this] {
                 // The message is compared word for word, so rewording it breaks this test. The
                 // inner lambda captures this again because it uses the client itself.
                 EXPECT_EQ(thrownMessage([this] {
                               runSync(FormationsRepository(client).getFormationsByUserId(7));
                           }),
                           "Invalid response format");
             },
             "/api/getPersonnelFormationWithFile/7"},
            {"medical visits need a list", "GET", "/api/getPersonnelVisiteWithFile/7",
             FakeAnswer::empty(200),
             [this] {
                 // An empty body at status 200 is not taken to mean that there are no visits; it
                 // fails like a wrong shape.
                 EXPECT_EQ(
                         thrownMessage([this] {
                             runSync(VisiteMedicaleRepository(client).getVisiteMedicaleByUserId(7));
                         }),
                         "Invalid response format");
             },
             "/api/getPersonnelVisiteWithFile/7"},
            {"examinations need a list", "GET", "/api/medical_examination", jsonAnswer("{}"),
             [this] {
                 // An empty object does not pass for an empty list.
                 EXPECT_EQ(
                         thrownMessage([this] {
                             runSync(MedicalExaminationRepository(client).getMedicalExamination());
                         }),
                         "Invalid response format");
             },
             "/api/medical_examination"},
            {"address check needs a flag", "GET", "/checkMail/a@x.fr", jsonAnswer(R"("true")"),
             [this] {
                 // The quotes are part of the JSON, so the answer is a text and not the flag true
                 // that the good row sends. It must not be converted.
                 EXPECT_THROW(runSync(UserRepository(client).checkMail("a@x.fr")),
                              AnswerShapeError);
             },
             "/checkMail/a@x.fr"},
            {"other operations pass the client's error on", "GET", "/api/getCompanyPersonnel/5",
             jsonAnswer("[]", 500),
             [this] { EXPECT_THROW(runSync(UserRepository(client).getUsers(5)), ApiError); },
             "/api/getCompanyPersonnel/5"},
            {"and a list answer that is null fails", "GET", "/api/qcm_setting/get_all",
             jsonAnswer("null"),
             [this] {
                 // Null is not read as an empty list, so a caller can tell a broken answer from
                 // having no questionnaires.
                 EXPECT_THROW(runSync(QcmSettingRepository(client).getQcmSetting()),
                              AnswerShapeError);
             },
             "/api/qcm_setting/get_all"},
    });
}

// A failed connection must end like a refusal does in the table above: both lookups swallow it and
// return nothing.
TEST_F(PeopleRepositoriesTest, ContractorsAreEmptyWhenTheServerIsUnreachable)
{
    // The address is copied while the server still listens, since a closed one may have no port
    // left to report.
    const QUrl address = server.baseUrl();
    server.close();
    // With the earlier address set, the requests go to a port where the server has stopped
    // listening.
    client.setBaseUrl(address);
    EXPECT_TRUE(runSync(UserRepository(client).getPrestairesByCompany(5)).isEmpty());
    EXPECT_TRUE(runSync(UserRepository(client).getPrestaireUsers({3})).isEmpty());
}

TEST_F(PeopleRepositoriesTest, NoCompaniesAskNothing)
{
    // A failed request would give an empty result here too, so this check alone does not show that
    // nothing was sent.
    EXPECT_TRUE(runSync(UserRepository(client).getPrestaireUsers({})).isEmpty());
    // The recorded requests settle it: with no ids the method returns without using the network.
    EXPECT_TRUE(server.requests().isEmpty());
}

// Counts the requests that came to an end, answered or not.
struct EndCounter : RequestHook
{
    // Keeps a reference, so the counted variable must live until the requests have ended. The test
    // has it as a local and waits for both ends before its last checks.
    explicit EndCounter(int &ends) : ends(ends) { }
    // Success and failure both add one, so a good and a refused request together give 2.
    void onResponse(ApiResponse &) override { ++ends; }
    void onError(ApiError &) override { ++ends; }
    int &ends;
};

TEST_F(PeopleRepositoriesTest, EvaluationDocumentIsAskedForWithoutWaitingOrReporting)
{
    // Created before the calls, so that a message logged while they run is caught.
    LogCapture log;
    int ends = 0;
    // The hook has to be in place before the first request; added later, it could miss an end, and
    // the wait for 2 would not be met.
    client.addHook(std::make_shared<EndCounter>(ends));
    FakeAnswer refused = jsonAnswer("{}", 500);
    // The delay keeps the refused request open well past the call, so a method that waited for its
    // answer would already have raised ends at the check for 0.
    refused.delayMs = 100;
    // A missing second argument appears in the path as the word null; a given one, as in the next
    // route, as its number 4.
    route("GET", "/api/habilitation_evaluation/generate_document/2/null/1", refused);
    route("GET", "/api/habilitation_evaluation/generate_document/3/4/1", FakeAnswer::empty(200));

    // Called without runSync, unlike the other repository calls: there is no result to wait for,
    // and the 500 must not come back as an exception.
    EvaluationRepository(client).generateDocument(2, std::nullopt);
    EvaluationRepository(client).generateDocument(3, 4);
    EXPECT_EQ(ends, 0);
    // Has to come before the requests and the log are read, since both may be incomplete until the
    // two requests have ended.
    ASSERT_TRUE(FakeServer::waitUntil([&] { return ends == 2; }));

    QList<QByteArray> targets;
    for (const RecordedRequest &r : server.requests())
        targets.append(r.rawTarget);
    // The two requests are under way together and may arrive in either order, so the targets are
    // sorted before they are compared.
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets,
              (QList<QByteArray>{"/api/habilitation_evaluation/generate_document/2/null/1",
                                 "/api/habilitation_evaluation/generate_document/3/4/1"}));
    // The refusal ends in the log, nowhere else.
    EXPECT_EQ(log.messages("tarvik.data").size(), 1);
}

} // namespace
