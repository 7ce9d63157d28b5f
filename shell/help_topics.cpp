/*
 * Turns help topics stored as plain text into HTML pages and reads the links in those pages back
 * into topic numbers. A topic's first line is its title; the rest goes through BodyHtml line by
 * line, and InlineHtml makes the links. Link writes the address form that HelpLinkTarget parses,
 * so the two must change together. Text is walked by GBK characters, and it is escaped at the
 * moment it enters the HTML, so callers pass titles and link texts raw.
 */
#include "shell/help_topics.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "model/messages.h"
#include "platform/text_encoding.h"
#include "resources/resources.h"

namespace vistrel {

namespace {

constexpr const char* kLinkPrefix = "#topic-";
constexpr int32_t kStrHelpIndex = 6010, kStrAllTopics = 6011, kStrNoTopic = 6013;

std::string Escaped(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // The step must be at least 1 or the loop would not end. Two-byte characters are copied
        // unchanged.
        const size_t n = GbkCharLength(text, i);
        if (n == 1) {
            switch (text[i]) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += text[i]; break;
            }
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

std::string Link(int32_t id, std::string_view text)
{
    return "<a href=\"" + std::string(kLinkPrefix) + std::to_string(id) + "\">" + Escaped(text) + "</a>";
}

// One line of a body: its text with the links made. "{id}" shows the linked
// topic's title; a brace that opens no link stays as it is. The scan steps
// over two-byte characters, whose second byte may be a brace.
std::string InlineHtml(std::string_view line)
{
    std::string out;
    // Start of the text not yet written. flush writes from here up to a link, and the caller then
    // moves plain past the closing brace.
    size_t plain = 0;
    auto flush = [&](size_t to) {
        out += Escaped(line.substr(plain, to - plain));
    };
    for (size_t i = 0; i < line.size();) {
        const size_t n = GbkCharLength(line, i);
        if (n == 1 && line[i] == '{') {
            size_t close = std::string_view::npos;
            for (size_t j = i + 1; j < line.size(); j += GbkCharLength(line, j))
                if (line[j] == '}') {
                    close = j;
                    break;
                }
            if (close != std::string_view::npos) {
                std::string_view inside = line.substr(i + 1, close - i - 1);
                // The part before the bar is the number, the part after it the shown text:
                // "{12|Grid}" shows Grid, "{12}" the title of topic 12. With no such topic the
                // number itself is shown, still as a link.
                const size_t bar = inside.find('|');
                const std::string number(inside.substr(0, bar));
                char* end = nullptr;
                const long id = std::strtol(number.c_str(), &end, 10);
                // The whole part must be a number, so "{12a}" stays as text. The empty test
                // matters because strtol reads an empty string as 0, which is the index.
                if (!number.empty() && *end == '\0' && id >= 0 && id <= 0xFFFF) {
                    std::string text;
                    if (bar != std::string_view::npos)
                        text = std::string(inside.substr(bar + 1));
                    else if (auto t = FindHelpTopic(static_cast<int32_t>(id)))
                        text = t->title;
                    else
                        text = number;
                    flush(i);
                    out += Link(static_cast<int32_t>(id), text);
                    i = close + 1;
                    plain = i;
                    continue;
                }
            }
        }
        // A brace that made no link is passed over alone, so one right behind it can still open a
        // link: "{{12}}" becomes a brace, the link and a brace.
        i += n;
    }
    flush(line.size());
    return out;
}

std::string BodyHtml(std::string_view body)
{
    // paragraph holds finished HTML, already escaped and linked, so endParagraph must not escape
    // it again.
    std::string out, paragraph;
    bool inList = false;
    auto endParagraph = [&] {
        if (!paragraph.empty())
            out += "<p>" + paragraph + "</p>\n";
        paragraph.clear();
    };
    auto endList = [&] {
        if (inList)
            out += "</ul>\n";
        inList = false;
    };
    size_t at = 0;
    // The bound includes body.size(), and at moves one past it after the last line. An empty body
    // thus gives one empty line and no output.
    while (at <= body.size()) {
        size_t nl = body.find('\n', at);
        std::string_view line = body.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
        at = nl == std::string_view::npos ? body.size() + 1 : nl + 1;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
            line.remove_suffix(1);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        if (line.empty()) {
            endParagraph();
            endList();
        } else if (line.size() > 2 && line.substr(0, 2) == "- ") {
            // The open paragraph is written before the list starts, or its text would land after
            // the items.
            endParagraph();
            if (!inList)
                out += "<ul>\n";
            inList = true;
            out += "<li>" + InlineHtml(line.substr(2)) + "</li>\n";
        } else if (line.size() > 2 && line.substr(0, 2) == "= ") {
            endParagraph();
            endList();
            out += "<h3>" + InlineHtml(line.substr(2)) + "</h3>\n";
        } else {
            // A plain line after a list item closes the list and starts a paragraph; it does not
            // continue the item. Successive plain lines are joined with a space.
            endList();
            if (!paragraph.empty())
                paragraph += ' ';
            paragraph += InlineHtml(line);
        }
    }
    endParagraph();
    endList();
    return out;
}

std::string Page(const std::string& title, const std::string& content)
{
    return "<html><body><h2>" + Escaped(title) + "</h2>\n" + content + "</body></html>";
}

} // namespace

std::optional<HelpTopic> FindHelpTopic(int32_t context)
{
    if (context < 0 || context > 0xFFFF)
        return std::nullopt;
    auto text = res::FindHelpTopic(static_cast<unsigned>(context));
    if (!text)
        return std::nullopt;
    HelpTopic t;
    t.id = context;
    // Without a line break the whole text is the title and the body stays empty.
    const size_t nl = text->find('\n');
    t.title = std::string(text->substr(0, nl));
    if (nl != std::string_view::npos)
        t.body = std::string(text->substr(nl + 1));
    return t;
}

std::vector<int32_t> HelpTopicIds()
{
    std::vector<int32_t> ids;
    for (const res::ResourceEntry& e : res::HelpTopicEntries())
        if (e.bytes)
            ids.push_back(static_cast<int32_t>(e.id));
    return ids;
}

std::string HelpPageHtml(int32_t context)
{
    if (context == 0)
        return HelpIndexHtml();
    auto topic = FindHelpTopic(context);
    if (!topic) {
        std::string index = HelpIndexHtml();
        const size_t body = index.find("<body>");
        // The note for an unknown topic goes in right behind the opening body tag, whose length is
        // 6, so it stands above the index heading.
        if (body != std::string::npos)
            index.insert(body + 6, "<p><i>" + Escaped(ResString(kStrNoTopic)) + "</i></p>\n");
        return index;
    }
    return Page(topic->title, BodyHtml(topic->body) + "<p>" + Link(0, ResString(kStrHelpIndex)) + "</p>");
}

std::string HelpIndexHtml()
{
    auto index = FindHelpTopic(0);
    std::string content = index ? BodyHtml(index->body) : std::string();
    // Every topic once (ids sharing a topic share its text), by title.
    std::vector<HelpTopic> all;
    // The key joins title and body with a line break, which a title cannot contain, so different
    // topics cannot give the same key. The first id in resource order represents its group.
    std::set<std::string> seen;
    for (int32_t id : HelpTopicIds()) {
        if (id == 0)
            continue;
        auto t = FindHelpTopic(id);
        if (t && seen.insert(t->title + '\n' + t->body).second)
            all.push_back(*t);
    }
    // Titles compare byte by byte, so "Zoom" comes before "angle". Topics with equal titles but
    // different bodies keep their resource order.
    std::stable_sort(all.begin(), all.end(), [](const HelpTopic& a, const HelpTopic& b) { return a.title < b.title; });
    content += "<h3>" + Escaped(ResString(kStrAllTopics)) + "</h3>\n<ul>\n";
    for (const HelpTopic& t : all)
        content += "<li>" + Link(t.id, t.title) + "</li>\n";
    content += "</ul>\n";
    return Page(index ? index->title : ResString(kStrHelpIndex), content);
}

std::string HelpBodyHtml(std::string_view body) { return BodyHtml(body); }

std::optional<int32_t> HelpLinkTarget(const std::string& href)
{
    const std::string prefix = kLinkPrefix;
    // Searching backwards from position 0 tests the start of href and nothing else.
    if (href.rfind(prefix, 0) != 0)
        return std::nullopt;
    const std::string number = href.substr(prefix.size());
    char* end = nullptr;
    const long id = std::strtol(number.c_str(), &end, 10);
    // Accepts the same range as the links in a body: "#topic-12" gives 12, while "#topic-" and
    // "#topic-12x" give nothing. A number too big for long comes back as the type's limit and
    // fails the range test.
    if (number.empty() || *end != '\0' || id < 0 || id > 0xFFFF)
        return std::nullopt;
    return static_cast<int32_t>(id);
}

} // namespace vistrel
