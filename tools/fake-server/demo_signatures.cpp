// The signatures of the demo: the check a signature element makes before its pad opens, passed
// for every process but one repair request; and the step signatures of the lockout board
// (demo/signature_steps.json), registered, or refused for the one lockout whose signer's
// clearance has expired.

#include "demo_company.h"

#include "core/json.h"

namespace tarvik::demo {

using testing::FakeAnswer;
using testing::FakeServer;
using testing::RecordedRequest;

namespace {

// CE-2026-0003: the server refuses its signatures, so the step must stay as it was.
constexpr qint64 kRefusedSignatureProcess = 42003;
// DI-2026-0155: the server refuses the check before its signatures, so no pad opens.
constexpr qint64 kRefusedCheckProcess = 1014;

} // namespace

void DemoCompany::serveSignatures(FakeServer &server)
{
    server.route(
            "POST", QStringLiteral("/api/v3/process/validate"), [this](const RecordedRequest &r) {
                FakeAnswer cookies;
                if (!session(r, cookies).user)
                    return signedIn(r, Value());
                const ValueMap body = requestBody(r);
                const qint64 process = body.value("processId").toInt(-1);
                const QByteArray where = "process " + QByteArray::number(process) + " step "
                        + QByteArray::number(body.value("stepId").toInt(-1));
                if (!processById(process))
                    return FakeAnswer::json(QByteArray(R"({"message": "Processus inconnu."})"),
                                            404);
                if (process == kRefusedCheckProcess) {
                    log("step check refused: " + where);
                    return FakeAnswer::json(
                            QByteArray(R"({"message": "Pièce de rechange non réceptionnée."})"),
                            409);
                }
                log("step check passed: " + where);
                return signedIn(r, ValueMap());
            });
    server.route(
            "POST", QStringLiteral("/api/v2/signature/register"), [this](const RecordedRequest &r) {
                FakeAnswer cookies;
                const std::optional<qint64> user = session(r, cookies).user;
                if (!user)
                    return signedIn(r, Value());
                ValueMap body;
                try {
                    body = parseJson(r.body).toMap();
                } catch (const std::exception &) {
                    return FakeAnswer::json(QByteArray(R"({"message": "Corps illisible."})"), 400);
                }
                const qint64 process = body.value("process_id").toInt(-1);
                const QByteArray where = "process " + QByteArray::number(process) + " step "
                        + QByteArray::number(body.value("step_id").toInt(-1));
                if (process == kRefusedSignatureProcess) {
                    log("signature refused: " + where);
                    return FakeAnswer::json(
                            QByteArray(R"({"message": "Habilitation du signataire expirée."})"),
                            403);
                }
                if (!body.value("signature").toText().startsWith(u"data:image/png;base64,"))
                    return FakeAnswer::json(QByteArray(R"({"message": "Signature illisible."})"),
                                            400);
                ++m_signatures;
                log("signature registered: " + where);
                const ValueMap *signer = userById(*user);
                ValueMap made{{"id", qint64(42500) + m_signatures},
                              {"processId", process},
                              {"content", Value(QString())},
                              {"signature", ValueMap{{"id", qint64(42500) + m_signatures}}}};
                if (signer)
                    made.insert("utilisateur",
                                ValueMap{{"id", *user},
                                         {"nom", signer->value("nom")},
                                         {"prenom", signer->value("prenom")}});
                return signedIn(r, made);
            });
}

} // namespace tarvik::demo
