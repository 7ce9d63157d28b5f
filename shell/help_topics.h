#pragma once
// The help file of the program: topics compiled in from resources/help, one
// per help context. A topic's body is plain text of the program (GBK) with a
// few marks: a blank line parts paragraphs, a line "- ..." is an item of a
// list, a line "= ..." a small heading, and "{id}" or "{id|text}" links to
// another topic. The window layer shows the pages these routines write.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vistrel {

struct HelpTopic {
    int32_t id = 0;
    std::string title;   // GBK
    std::string body;    // GBK, with the marks above
};

std::optional<HelpTopic> FindHelpTopic(int32_t context);
// The contexts that have a topic, ascending (0, the index, first).
std::vector<int32_t> HelpTopicIds();

// The page of a topic as HTML (GBK): its title, paragraphs, lists and links
// "#topic-ID". A context without a topic gets the index with a note.
std::string HelpPageHtml(int32_t context);
// The index: topic 0 followed by every topic's title as a link.
std::string HelpIndexHtml();

// The HTML of a topic's body alone.
std::string HelpBodyHtml(std::string_view body);

// The context a link of a page leads to; nothing for another link.
std::optional<int32_t> HelpLinkTarget(const std::string& href);

} // namespace vistrel
