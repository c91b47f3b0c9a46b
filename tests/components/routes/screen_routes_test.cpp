// The record keys of a process form's equipment fields and their permission paths, both ways.

#include "components/routes/screen_routes.h"
#include "models/equipment/naming_settings.h"

#include <gtest/gtest.h>

using namespace tarvik;

TEST(EquipmentDetailProperties, RecordKeysAndTheWayBack)
{
    EXPECT_EQ(equipmentDetailProperty("image"), "/mm_equipement/general/image");
    EXPECT_EQ(recordOfSlug("/mm_equipement/general/image"), "icone");
    EXPECT_EQ(equipmentDetailProperty("codeArticle"), equipmentDetailProperty("article"));
    EXPECT_EQ(recordOfSlug("/mm_equipement/general/code-article"), "article");
    EXPECT_EQ(recordOfSlug("/mm_equipement/releves"), std::nullopt);
}
