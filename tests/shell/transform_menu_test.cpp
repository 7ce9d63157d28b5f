// The Transform menu follows the drawing's custom transformations: a Delete
// item and a separator before them, the oldest first, Ctrl+1 to Ctrl+9 on the
// first nine, and every ampersand of a name shown as itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands/commands_services.h"
#include "model/dravel.h"
#include "model/memory.h"
#include "platform/text_encoding.h"
#include "shell/app_globals.h"
#include "shell/menu_model.h"
#include "shell/transform_commands_shell.h"

namespace vistrel {
namespace {

class TransformMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        MainMenu = LoadMenuResource(100);
        ASSERT_TRUE(MainMenu);
        TakeMenuPopups();
        InitDravel(dravel, 1);
    }
    void TearDown() override
    {
        for (CustomTransformation* t = dravel.customTransforms; t;) {
            CustomTransformation* next = t->next;
            FreeMemory(t);
            t = next;
        }
        dravel.customTransforms = nullptr;
        ClearDravel(dravel);
        MainMenu = nullptr;
        TakeMenuPopups();
    }
    // Newest first, as the drawing keeps them: the last added is the newest.
    void Add(const char* name)
    {
        CustomTransformation* t = NewCustomTransformation(1);
        std::strcpy(t->name, name);
        t->next = dravel.customTransforms;
        dravel.customTransforms = t;
    }
    Dravel dravel;
};

TEST_F(TransformMenu, definitions_follow_the_built_in_items_oldest_first)
{
    ASSERT_TRUE(TransformPopup);
    ASSERT_EQ(TransformPopup->items.size(), kBuiltInTransformItems);
    Add("A&B");
    for (int i = 2; i <= 10; ++i)
        Add(("t" + std::to_string(i)).c_str());
    RebuildTransformMenuFor(&dravel);
    const auto& items = TransformPopup->items;
    ASSERT_EQ(items.size(), 16u + 10u);
    EXPECT_EQ(items[14].id, 514);
    EXPECT_EQ(GbkToUtf8(items[14].text), "&E 删除变换...");
    EXPECT_TRUE(items[15].IsSeparator());
    EXPECT_EQ(items[16].id, 515);
    EXPECT_EQ(items[16].text, "A&&B\tCtrl+1");
    EXPECT_EQ(items[24].id, 523);
    EXPECT_EQ(items[24].text, "t9\tCtrl+9");
    // The tenth has command 524 and no key.
    EXPECT_EQ(items[25].id, 524);
    EXPECT_EQ(items[25].text, "t10");

    // Rebuilt for a drawing without definitions: the built-in items alone.
    Dravel other;
    InitDravel(other, 1);
    RebuildTransformMenuFor(&other);
    EXPECT_EQ(TransformPopup->items.size(), kBuiltInTransformItems);
    ClearDravel(other);
    RebuildTransformMenuFor(&dravel);
    EXPECT_EQ(TransformPopup->items.size(), 26u);
    RebuildTransformMenuFor(nullptr);
    EXPECT_EQ(TransformPopup->items.size(), kBuiltInTransformItems);
}

} // namespace
} // namespace vistrel
