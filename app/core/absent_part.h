#pragma once

// A part that a holder or a screen can work without (the chat opener, the window's notices in a
// benchmark) is never a null pointer that turns a feature off in silence: it is a null object
// that does nothing and says so once, at its first use:
//
//     class NoChatOpener final : public ChatOpener
//     {
//     public:
//         void open(qint64) override { reportAbsentPart("chat opener"); }
//     };
//     ChatOpener &chat = partOr<NoChatOpener>(services.chat);   // services.chat may be null
//
// A part that the code cannot work without is a reference, never one of these.

#include <string_view>
#include <type_traits>

namespace tarvik {

// Logs "<part> is absent: its calls do nothing" on tarvik.core, once per part name in the run.
// True when this call wrote the line.
bool reportAbsentPart(std::string_view part);

// The program's one null object of type Null, made at its first use.
template<class Null>
Null &absentPart()
{
    static Null null;
    return null;
}

// `given`, or the program's Null when it is null.
template<class Null, class Part>
Part &partOr(Part *given)
{
    static_assert(std::is_base_of_v<Part, Null>, "the null object implements the part");
    return given ? *given : absentPart<Null>();
}

// Forgets which parts were reported, so that a test sees the first line again.
void forgetReportedAbsentParts();

} // namespace tarvik
