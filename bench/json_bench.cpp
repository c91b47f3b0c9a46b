// JSON parse and write speed of Value against QJsonDocument on the same ~5 MB document of
// server-like records. Prints the time ratios after the runs.

#include "ratio_reporter.h"

#include "core/json.h"

#include <benchmark/benchmark.h>

#include <QJsonDocument>

#include <cstdio>
#include <map>
#include <string>

using namespace tarvik;

namespace {

// Deterministic, so every run measures the same document.
class Rng
{
public:
    // Steps a linear congruential generator whose 64-bit state wraps around on overflow. The low
    // bits of such a state repeat after short cycles, so the shift keeps just the top 31 bits.
    quint32 next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(m_state >> 33);
    }
    // Gives 0 to n - 1. n must be positive, as zero would divide by zero.
    int below(int n) { return int(next() % quint32(n)); }

private:
    quint64 m_state = 42;
};

// Adds the quotes and converts to UTF-8 but escapes nothing: the text must already be valid inside
// a JSON string.
QByteArray quoted(const QString &s)
{
    QByteArray out = "\"";
    out += s.toUtf8();
    out += '"';
    return out;
}

QByteArray buildDocument(qsizetype targetBytes)
{
    // Accented words become multi-byte UTF-8, and the word holding quotes brings escapes into the
    // strings, so both parsers and writers meet more than plain ASCII.
    const QString words[] = {
            QStringLiteral("Vérification"), QStringLiteral("pompe"),    QStringLiteral("à"),
            QStringLiteral("chaleur"),      QStringLiteral("côté"),     QStringLiteral("nord"),
            QStringLiteral("échangeur"),    QStringLiteral("fuite"),    QStringLiteral("légère"),
            QStringLiteral("contrôle"),     QStringLiteral("sécurité"), QStringLiteral("réalisé"),
            QStringLiteral("bâtiment"),     QStringLiteral("étage"),    QStringLiteral("armoire"),
            QStringLiteral("électrique"),   QStringLiteral("\"B\""),    QStringLiteral("n°3"),
    };
    // Made anew on each call, so the sequence starts from the same seed.
    Rng rng;
    auto sentence = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i) {
            if (i)
                s += u' ';
            s += words[rng.below(int(std::size(words)))];
        }
        // Quotes are the only characters in the word list that JSON needs escaped; a new word with
        // a backslash or control character would need handling here too.
        return s.replace(u'"', QLatin1String("\\\""));
    };

    QByteArray doc = "[";
    // The size is checked before each record, so the document passes the target by at most one
    // record and the closing bracket.
    for (int id = 1; doc.size() < targetBytes; ++id) {
        if (id > 1)
            doc += ',';
        QByteArray r = "{\"id\":" + QByteArray::number(id);
        r += ",\"nom\":" + quoted(sentence(3));
        r += ",\"description\":" + quoted(sentence(12 + rng.below(20)));
        // The fixed digits keep the date valid: months run from 01 to 09 and days from 10 to 19.
        // Draws of 4 and 7 give 2024-05-17.
        r += ",\"dateDebut\":\"2024-0" + QByteArray::number(1 + rng.below(9)) + "-1"
                + QByteArray::number(rng.below(10)) + "T08:30:00.000Z\"";
        r += ",\"dateFin\":null";
        // 17 significant digits are enough to restore any double exactly, and make some numbers
        // long: a draw of 10 gives 0.1, written as 0.10000000000000001.
        r += ",\"valeur\":" + QByteArray::number(rng.below(100000) / 100.0, 'g', 17);
        r += ",\"precision\":" + QByteArray::number(rng.below(4));
        r += ",\"actif\":" + QByteArray(rng.below(2) ? "true" : "false");
        r += ",\"equipement\":{\"id\":" + QByteArray::number(rng.below(5000))
                + ",\"libelle\":" + quoted(sentence(2)) + ",\"coordonnees\":{\"lat\":"
                + QByteArray::number(45.0 + rng.below(100000) / 1e5, 'g', 17)
                + ",\"lng\":" + QByteArray::number(4.0 + rng.below(100000) / 1e5, 'g', 17) + "}}";
        r += ",\"rawData\":{";
        const int fields = 3 + rng.below(6);
        // Writes 3 to 8 members with keys from 100 up, each a text, a number, a pair or null, so
        // the value type changes from key to key.
        for (int f = 0; f < fields; ++f) {
            r += "\"" + QByteArray::number(100 + f) + "\":";
            switch (rng.below(4)) {
            case 0:
                r += quoted(sentence(4));
                break;
            case 1:
                r += QByteArray::number(rng.below(1000));
                break;
            case 2:
                r += "[" + QByteArray::number(rng.below(9)) + "," + QByteArray::number(rng.below(9))
                        + "]";
                break;
            default:
                r += "null";
            }
            // The comma can follow the last field as well, because "modified" always comes after
            // it.
            r += ',';
        }
        // The number needs more than 32 bits, hence the LL suffix. The two braces close "modified"
        // and "rawData".
        r += "\"modified\":{\"100\":" + QByteArray::number(1712345678901LL + rng.below(100000))
                + "}}";
        r += ",\"tags\":[\"maintenance\",\"sécurité\"]}";
        doc += r;
    }
    doc += "]";
    return doc;
}

const QByteArray &document()
{
    // Built on the first call, which main makes when it prints the size, so no benchmark's time
    // includes building it.
    static const QByteArray doc = buildDocument(5 * 1024 * 1024);
    return doc;
}

void BM_ParseValue(benchmark::State &state)
{
    const QByteArray &doc = document();
    for (auto _ : state) {
        // The value is destroyed at the end of each pass, so the time covers freeing the tree as
        // well as parsing; the QJsonDocument run does the same.
        Value v = parseJson(doc);
        benchmark::DoNotOptimize(v);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * doc.size());
}
BENCHMARK(BM_ParseValue)->Unit(benchmark::kMillisecond);

void BM_ParseQJsonDocument(benchmark::State &state)
{
    const QByteArray &doc = document();
    for (auto _ : state) {
        QJsonDocument d = QJsonDocument::fromJson(doc);
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * doc.size());
}
BENCHMARK(BM_ParseQJsonDocument)->Unit(benchmark::kMillisecond);

void BM_WriteValue(benchmark::State &state)
{
    // Parsed before the loop, so only the writing is timed.
    const Value v = parseJson(document());
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray out = toJson(v);
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    // Throughput counts the bytes this writer produced, which may differ from the input's size and
    // from the other writer's output.
    state.SetBytesProcessed(qint64(state.iterations()) * size);
}
BENCHMARK(BM_WriteValue)->Unit(benchmark::kMillisecond);

void BM_WriteQJsonDocument(benchmark::State &state)
{
    const QJsonDocument d = QJsonDocument::fromJson(document());
    qsizetype size = 0;
    for (auto _ : state) {
        // Compact must be asked for: the default is indented output, which would add line breaks
        // and spaces to the work.
        QByteArray out = d.toJson(QJsonDocument::Compact);
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * size);
}
BENCHMARK(BM_WriteQJsonDocument)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows from argv, so whatever is left is a
    // mistake and ends the program before the document is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::printf("document: %.2f MB\n", double(document().size()) / (1024 * 1024));
    tarvik::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *what : {"Parse", "Write"}) {
        // These names must match the registered benchmark functions, such as BM_ParseValue;
        // renaming one of them means changing this too.
        const std::string ours = std::string("BM_") + what + "Value";
        const std::string peer = std::string("BM_") + what + "QJsonDocument";
        // The peer is the first argument of the ratio, so a figure above 1 means Value is faster:
        // 20 ms for the peer against 10 ms reads as 2.00x.
        std::printf("%s: Value %.2f ms, QJsonDocument %.2f ms, Value is %.2fx as fast\n", what,
                    reporter.time(ours), reporter.time(peer), reporter.ratio(peer, ours));
    }
    benchmark::Shutdown();
    return 0;
}
