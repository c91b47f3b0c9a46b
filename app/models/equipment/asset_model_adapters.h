#pragma once

#include "database/record_codec.h"

namespace tarvik {

// Registers the record adapters of equipment, settings, documents, stock, locations, activities,
// readings, routines, risks and operating modes, each once.
void registerAssetModelAdapters(TypeCodec &codec);

} // namespace tarvik
