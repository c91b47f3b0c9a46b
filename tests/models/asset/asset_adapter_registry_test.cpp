#include "core/json.h"
#include "database/builtin_adapters.h"
#include "models/equipment/asset_model_adapters.h"
#include "models/people/people_model_adapters.h"
#include "models/process/process_model_adapters.h"

#include <gtest/gtest.h>

#include <set>

using namespace tarvik;

// The type numbers the asset side owns in the shared table, plus the three it adds for nested
// types the table leaves without one and the two of a plan's kept pins.
TEST(AssetAdapters, EachTypeNumberRegisteredOnce)
{
    TypeCodec codec;
    registerAssetModelAdapters(codec);
    const std::set<int> expected
            = {5,  14, 15, 16, 17, 18, 19, 21, 22, 24, 25, 26,  27,  32,  35,  36, 37,
               38, 39, 40, 41, 45, 46, 47, 49, 51, 52, 53, 54,  55,  56,  57,  58, 59,
               64, 65, 66, 70, 71, 72, 80, 86, 88, 93, 94, 110, 111, 112, 200, 201};
    for (int id = 0; id < 224; ++id)
        EXPECT_EQ(codec.isRegistered(id), expected.count(id) == 1) << id;
    EXPECT_THROW(registerAssetModelAdapters(codec), std::logic_error);
}

// With the process and people sides and the store's own two, every number of the shared table is
// taken exactly once; registering an area twice would throw.
TEST(AssetAdapters, SharedTableCompleteWithTheOtherAreas)
{
    TypeCodec codec;
    EXPECT_NO_THROW({
        registerProcessModelAdapters(codec);
        registerPeopleModelAdapters(codec);
        registerAssetModelAdapters(codec);
        codec.registerAdapter<TimeOfDayAdapter>();
        codec.registerAdapter<FileAdapter>();
    });
    for (int id = 1; id <= 94; ++id) {
        // 81, 85, 87 and 91 are free in the table; the process side may use them.
        if (id != 81 && id != 85 && id != 87 && id != 91) {
            EXPECT_TRUE(codec.isRegistered(id)) << id;
        }
    }
    EXPECT_FALSE(codec.isRegistered(0));
}
