#include "core/json.h"
#include "models/equipment/asset_model_adapters.h"

#include <gtest/gtest.h>

#include <set>

using namespace tarvik;

// The type numbers the asset side owns in the shared table, plus the three it adds for nested
// types the table leaves without one.
TEST(AssetAdapters, EachTypeNumberRegisteredOnce)
{
    TypeCodec codec;
    registerAssetModelAdapters(codec);
    const std::set<int> expected
            = {5,  14, 15, 16, 17, 18, 19, 21, 22, 24, 25, 26, 27, 32,  35,  36,
               37, 38, 39, 40, 41, 45, 46, 47, 49, 51, 52, 53, 54, 55,  56,  57,
               58, 59, 64, 65, 66, 70, 71, 72, 80, 86, 88, 93, 94, 110, 111, 112};
    for (int id = 0; id < 224; ++id)
        EXPECT_EQ(codec.isRegistered(id), expected.count(id) == 1) << id;
    EXPECT_THROW(registerAssetModelAdapters(codec), std::logic_error);
}
