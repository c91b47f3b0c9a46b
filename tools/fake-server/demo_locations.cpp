// The demo company's site plans (demo/locations.json, pictures in demo/plans/): two plans of its
// buildings with pinned equipment of several kinds, and the site's geographic map. A pin is kept
// in the file as plain values; the server sends its point and its icon as JSON texts.

#include "demo_company.h"

#include "core/json.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace tarvik::demo {

using testing::FakeAnswer;
using testing::FakeServer;
using testing::RecordedRequest;

namespace {

// Encodes a map to JSON and returns it as a string, so that it can sit inside another JSON value
// as text; whoever reads it has to parse it a second time.
QString jsonText(const ValueMap &map)
{
    return QString::fromUtf8(toJson(Value(map)));
}

// A pin as the server sends it.
Value sentPin(const ValueMap &pin)
{
    ValueMap icon{{"icon", pin.value("icon")}};
    if (pin.contains("color"))
        icon.insert("color", pin.value("color"));
    // Coordinates go through textForm, so within the JSON text of the pins x and y are strings,
    // not numbers.
    return Value(ValueMap{{"equipement_id", pin.value("equipement_id")},
                          {"pins",
                           jsonText(ValueMap{{"x", pin.value("x").textForm()},
                                             {"y", pin.value("y").textForm()}})},
                          {"icon", jsonText(icon)}});
}

} // namespace

// Fills m_locations, m_pins and m_planPictures, from which serveLocations answers. Pins are
// converted once here, so a request only looks them up. A locations file that is unreadable or
// lacks either part throws.
void DemoCompany::readLocations(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("locations.json")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("locations.json: cannot be read");
    const Value all = parseJson(file.readAll());
    if (!all.isMap() || !all["locations"].isList() || !all["pins"].isMap())
        throw std::runtime_error("locations.json: no list \"locations\" and map \"pins\"");
    m_locations = all["locations"].toList();
    for (const auto &[location, pins] : all["pins"].toMap().entries()) {
        ValueList sent;
        for (const Value &pin : pins.toList())
            sent.append(sentPin(pin.toMap()));
        // JSON keys are text, so the location id becomes a number here: "12" is stored under 12,
        // the form the pins route looks up.
        m_pins.insert(location.toText().toLongLong(), sent);
    }
    const QDir plans(QDir(folder).filePath(QStringLiteral("plans")));
    // A missing plans folder gives an empty list and no error, while a listed picture that cannot
    // be opened throws.
    for (const QString &name : plans.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        QFile picture(plans.filePath(name));
        if (!picture.open(QIODevice::ReadOnly))
            throw std::runtime_error("plans/" + name.toStdString() + ": cannot be read");
        // The key is the whole request path, so the route finds a picture by r.path alone: a.png
        // is kept as /public/plans/a.png.
        m_planPictures.insert(QStringLiteral("/public/plans/") + name, picture.readAll());
    }
}

void DemoCompany::serveLocations(FakeServer &server)
{
    server.route("GET", QStringLiteral("/api/v3/location/get"),
                 [this](const RecordedRequest &r) { return signedIn(r, Value(m_locations)); });
    const QString pins = QStringLiteral("/api/equipment/location/plan/pins/");
    server.routePrefix("GET", pins, [this, pins](const RecordedRequest &r) {
        // The id is whatever follows the prefix. Text that is not a number gives 0, and an id
        // without an entry in m_pins gets an empty list, not an error.
        const qint64 id = r.path.mid(pins.size()).toLongLong();
        return signedIn(
                r,
                Value(ValueMap{{"pins", Value(m_pins.value(id))}, {"layers", Value(ValueList{})}}));
    });
    server.routePrefix("GET", QStringLiteral("/public/plans/"), [this](const RecordedRequest &r) {
        const auto found = m_planPictures.constFind(r.path);
        if (found == m_planPictures.cend())
            return FakeAnswer::empty(404);
        FakeAnswer answer = FakeAnswer::text(*found);
        answer.withHeader("Content-Type", "image/png");
        return answer;
    });
}

} // namespace tarvik::demo
