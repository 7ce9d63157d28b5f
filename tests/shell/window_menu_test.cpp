/*
 * Checks how the list of open windows in the Work popup is classed, ordered, numbered, cut and
 * ended, and where the frame sends its commands. The list tests parse a small popup, hand
 * UpdateWindowMenu the titles and active flags in creation order, and compare the entries behind
 * the popup's own items. Menu texts are GBK bytes and are turned into UTF-8 for comparing, so the
 * expectations can be plain literals.
 */
#include "shell/window_menu.h"

#include <gtest/gtest.h>

#include "platform/text_encoding.h"
#include "shell/command_dispatch.h"

namespace vistrel {
namespace {

// The Work popup as the resources give it: Make Script, a separator and the
// four window commands.
MenuHandle WorkPopup()
{
    // The parsed root holds the popup as its first child, so the tests work on submenu 0; a failed
    // parse gives null.
    auto menu = ParseMenuSource("popup \"&W\"\n item 800 \"&S\"\n separator\n item 120 \"&T\"\n item 121 \"&C\"\n"
                                " item 122 \"&A\"\n item 123 \"&O\"\nend\n");
    return menu ? SubMenuAt(*menu, 0) : nullptr;
}

// Skips the popup's own six items, so element 0 of the result is the separator that opens the list
// and element n belongs to items[kWorkPopupOwnItems + n].
std::vector<std::string> ListTexts(const Menu& work)
{
    std::vector<std::string> texts;
    for (size_t i = kWorkPopupOwnItems; i < work.items.size(); ++i)
        texts.push_back(work.items[i].IsSeparator() ? "-" : GbkToUtf8(work.items[i].text));
    return texts;
}

TEST(WindowMenuTest, WindowsAreClassedByTheExtensionAfterTheFirstDot)
{
    // The letter case of the extension does not matter, and a title without a dot falls to
    // wkmOther.
    EXPECT_EQ(WindowMenuKindOf("&1 C.qds"), wkmScript);
    EXPECT_EQ(WindowMenuKindOf("&2 A.QDV"), wkmDrawing);
    EXPECT_EQ(WindowMenuKindOf("&3 a.b.qdv"), wkmOther);   // ".b.qdv" from the first dot
    EXPECT_EQ(WindowMenuKindOf(Utf8ToGbk("&4 剪贴板")), wkmOther);
    EXPECT_EQ(WindowMenuKindOf("&5 Untitled"), wkmOther);
}

TEST(WindowMenuTest, WithOnlyDrawingsTheListKeepsTheOrderTheWindowsWereMadeIn)
{
    MenuHandle work = WorkPopup();
    ASSERT_TRUE(work);
    Menu root;
    UpdateWindowMenu(root, *work, {{"B.qdv", false}, {"A.qdv", true}, {Utf8ToGbk("剪贴板"), false}});
    EXPECT_EQ(ListTexts(*work), (std::vector<std::string>{"-", "&1 B.qdv", "&2 A.qdv", "&3 剪贴板"}));
    // A.qdv was passed second, so it stands at offset 2 behind the separator and carries the tick
    // of its active flag.
    EXPECT_EQ(work->items[kWorkPopupOwnItems + 2].flags & mfChecked, mfChecked);
    EXPECT_EQ(work->items[kWorkPopupOwnItems + 1].id, kFirstWindowCommand);
    EXPECT_EQ(work->items[kWorkPopupOwnItems + 2].id, kFirstWindowCommand + 1);
}

TEST(WindowMenuTest, ScriptsComeFirstThenDrawingsThenTheRestEachByTitleWithSeparators)
{
    MenuHandle work = WorkPopup();
    Menu root;
    // Sorting ignores case, since by bytes B would come before a. The numbers are given out in the
    // new order while the ids stay with the windows: C.qds shows as 1 but was passed fourth, at
    // index 3.
    UpdateWindowMenu(root, *work,
                     {{"B.qdv", false}, {"a.qdv", false}, {Utf8ToGbk("剪贴板"), false}, {"C.qds", true}});
    EXPECT_EQ(ListTexts(*work),
              (std::vector<std::string>{"-", "&1 C.qds", "-", "&2 a.qdv", "&3 B.qdv", "-", "&4 剪贴板"}));
    // Each entry keeps its window's id and tick.
    EXPECT_EQ(work->items[kWorkPopupOwnItems + 1].id, kFirstWindowCommand + 3);
    EXPECT_EQ(work->items[kWorkPopupOwnItems + 1].flags & mfChecked, mfChecked);
    EXPECT_EQ(work->items[kWorkPopupOwnItems + 3].id, kFirstWindowCommand + 1);
    // A second rebuild of the sorted list changes nothing.
    const std::vector<std::string> once = ListTexts(*work);
    RebuildWindowMenu(root, *work);
    EXPECT_EQ(ListTexts(*work), once);
    // The program's own items stay.
    EXPECT_EQ(work->items[0].id, 800);
    EXPECT_EQ(work->items[5].id, 123);
}

TEST(WindowMenuTest, ARebuiltEntryIsCutToTwentyBytesNeverInsideACharacter)
{
    MenuHandle work = WorkPopup();
    Menu root;
    // "&1 " and eight two-byte characters make 19 bytes; the ninth would
    // reach 21, so the entry ends after the eighth.
    UpdateWindowMenu(root, *work, {{"S.qds", false}, {Utf8ToGbk("一二三四五六七八九十.qdv"), false},
                                   {"averyveryverylongname.qdv", false}});
    const std::vector<std::string> texts = ListTexts(*work);
    ASSERT_EQ(texts.size(), 5u);
    // Three bytes of number and seventeen letters make exactly 20.
    EXPECT_EQ(texts[3], "&2 averyveryverylong");
    EXPECT_EQ(texts[4], "&3 一二三四五六七八");
    EXPECT_EQ(work->items[kWorkPopupOwnItems + 4].text.size(), 19u);
}

TEST(WindowMenuTest, AfterNineWindowsTheListEndsWithMoreWindows)
{
    MenuHandle work = WorkPopup();
    Menu root;
    std::vector<OpenWindow> windows;
    // Eleven drawings and the script below make twelve windows, three more than are listed.
    for (int i = 0; i < 11; ++i)
        windows.push_back({"D" + std::to_string(i) + ".qdv", i == 10});
    windows.push_back({"S.qds", false});
    UpdateWindowMenu(root, *work, windows);
    const std::vector<std::string> texts = ListTexts(*work);
    EXPECT_EQ(texts.back(), "&M 更多窗口...");
    EXPECT_EQ(work->items.back().id, kMoreWindowsCommand);
    // Nine windows are listed, numbered 1..9.
    int listed = 0;
    for (const MenuItem& item : work->items)
        listed += item.id >= kFirstWindowCommand && item.id <= kLastWindowCommand;
    EXPECT_EQ(listed, 9);
    // An empty set of windows leaves only the program's items.
    UpdateWindowMenu(root, *work, {});
    EXPECT_EQ(work->items.size(), kWorkPopupOwnItems);
}

TEST(WindowMenuTest, TheFrameRoutesTheListsCommandsToTheWindowMenu)
{
    // The argument is the zero-based window index, the id less kFirstWindowCommand. The entry for
    // more windows has no index and gives -1.
    FrameRoute r = RouteFrameCommand(kFirstWindowCommand + 2, {});
    EXPECT_EQ(r.target, FrameTarget::WindowMenu);
    EXPECT_EQ(r.argument, 2);
    r = RouteFrameCommand(kMoreWindowsCommand, {});
    EXPECT_EQ(r.target, FrameTarget::WindowMenu);
    EXPECT_EQ(r.argument, -1);
    // Command 123 stands in the same popup but goes to the active child.
    EXPECT_EQ(RouteFrameCommand(123, {}).target, FrameTarget::ActiveChild);
}

} // namespace
} // namespace vistrel
