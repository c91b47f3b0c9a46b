#pragma once

namespace tarvik {

class TypeCodec;

// The record adapters of the people, access, messaging, personnel and organisation entities.
void registerPeopleModelAdapters(TypeCodec &codec);

} // namespace tarvik
