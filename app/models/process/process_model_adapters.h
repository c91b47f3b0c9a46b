#pragma once

namespace tarvik {

class TypeCodec;

// Registers the record adapter of every stored entity of the process, form and metric models,
// the model payloads and the board sort order included.
void registerProcessModelAdapters(TypeCodec &codec);

} // namespace tarvik
