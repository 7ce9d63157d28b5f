/*
 * Checks the lookup of help topics by number, the turning of topic bodies into HTML, and the way
 * from a link in that HTML back to a topic number. The help functions work on GBK bytes, so the
 * tests write their text in UTF-8, convert it with G on the way in and convert results back before
 * comparing.
 */
#include "shell/help_topics.h"

#include <gtest/gtest.h>

#include "platform/text_encoding.h"

namespace vistrel {
namespace {

std::string G(const char* utf8) { return Utf8ToGbk(utf8); }

TEST(HelpTopicsTest, ATopicHasItsTitleAndBodyAndSharedIdsShareIt)
{
    auto open = FindHelpTopic(24332);
    ASSERT_TRUE(open);
    EXPECT_EQ(GbkToUtf8(open->title), "打开");
    EXPECT_NE(open->body.find(G("文件对话框")), std::string::npos);
    auto a = FindHelpTopic(730), b = FindHelpTopic(714);
    // Both must be present before their titles are compared, since the next line dereferences
    // them.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->title, b->title);
    EXPECT_FALSE(FindHelpTopic(31999));
    EXPECT_FALSE(FindHelpTopic(-1));
}

TEST(HelpTopicsTest, BodyMarksBecomeParagraphsListsHeadingsAndLinks)
{
    struct Case {
        const char* body;
        const char* html;
    };
    const Case cases[] = {
        {"一行\n接着\n\n第二段", "<p>一行 接着</p>\n<p>第二段</p>\n"},
        {"- 甲\n- 乙", "<ul>\n<li>甲</li>\n<li>乙</li>\n</ul>\n"},
        {"= 小标题", "<h3>小标题</h3>\n"},
        {"见{24332}。", "<p>见<a href=\"#topic-24332\">打开</a>。</p>\n"},
        {"见{192|高级}", "<p>见<a href=\"#topic-192\">高级</a></p>\n"},
        {"a < b & {x}", "<p>a &lt; b &amp; {x}</p>\n"},
        {"{没有结尾", "<p>{没有结尾</p>\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GbkToUtf8(HelpBodyHtml(G(c.body))), c.html) << c.body;
}

TEST(HelpTopicsTest, TheScanStepsOverTrailBytesThatLookLikeBraces)
{
    // 0x81 0x7B is one two-byte character whose second byte is '{'.
    const std::string body = std::string("\x81\x7B") + "24332}";
    // Were the second byte taken for an opening brace, the rest would complete {24332} and come
    // out as a link.
    const std::string html = HelpBodyHtml(body);
    EXPECT_EQ(html.find("href"), std::string::npos);
    EXPECT_NE(html.find("\x81\x7B"), std::string::npos);
}

TEST(HelpTopicsTest, TheIndexListsEveryTopicOnceAndAnUnknownContextGetsItWithANote)
{
    const std::string index = HelpIndexHtml();
    // The closing quote is part of the search, so that 21 cannot be satisfied by a longer number
    // that begins with 21.
    for (int32_t id : {24332, 21, 904, 314, 515})
        EXPECT_NE(index.find("#topic-" + std::to_string(id) + "\""), std::string::npos) << id;
    // The custom transformations share one topic: listed once, under the first id.
    EXPECT_EQ(index.find("#topic-516\""), std::string::npos);
    const std::string unknown = HelpPageHtml(31999);
    EXPECT_NE(unknown.find(G("还没有帮助主题")), std::string::npos);
    EXPECT_NE(unknown.find("#topic-24332"), std::string::npos);
    EXPECT_EQ(HelpPageHtml(0), index);
}

TEST(HelpTopicsTest, OnlyTopicLinksLeadSomewhere)
{
    EXPECT_EQ(HelpLinkTarget("#topic-24332"), 24332);
    // Zero is a real target, the index page, so a refused link has to be an empty result and not a
    // zero.
    EXPECT_EQ(HelpLinkTarget("#topic-0"), 0);
    EXPECT_FALSE(HelpLinkTarget("#topic-"));
    EXPECT_FALSE(HelpLinkTarget("#topic-12x"));
    EXPECT_FALSE(HelpLinkTarget("#topic-99999"));
    EXPECT_FALSE(HelpLinkTarget("file:///etc/passwd"));
}

} // namespace
} // namespace vistrel
