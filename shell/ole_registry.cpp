/*
 * Answers what the program knows about object classes out of one constant table, kClasses. Names
 * and verbs are held there as text numbers and turned into strings by ResString on each call, so
 * callers receive fresh copies. Files are sorted separately: kImageExtensions decides both which
 * class an extension belongs to and which patterns the image class offers, so the two agree.
 */
#include "shell/ole_registry.h"

#include <algorithm>
#include <cctype>

#include "model/messages.h"
#include "platform/ole_client.h"

namespace vistrel {

namespace {

constexpr int32_t kImageNameText = 1761;
constexpr int32_t kFileNameText = 1762;
constexpr int32_t kOpenVerbText = 1763;

// The image files the picture libraries read.
constexpr const char* kImageExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".ico"};

struct ServedClass {
    const char* className;
    int32_t readableName;
    int32_t verbs[1];
};

// Row order is the order of InsertableClassNames, and it decides which row wins in
// FindOleClassByName if two names read alike.
constexpr ServedClass kClasses[] = {
    {kImageClass, kImageNameText, {kOpenVerbText}},
    {kFileClass, kFileNameText, {kOpenVerbText}},
};

const ServedClass* Find(const std::string& className)
{
    for (const ServedClass& c : kClasses)
        if (className == c.className)
            return &c;
    return nullptr;
}

std::string Lower(std::string s)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char above 127 can be.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

std::optional<std::string> ReadableClassName(const std::string& className)
{
    const ServedClass* c = Find(className);
    if (!c)
        return std::nullopt;
    return ResString(c->readableName);
}

std::vector<std::string> ClassVerbs(const std::string& className)
{
    // A class outside the table gives an empty list rather than an error.
    std::vector<std::string> verbs;
    if (const ServedClass* c = Find(className))
        for (int32_t id : c->verbs)
            verbs.push_back(ResString(id));
    return verbs;
}

std::vector<std::string> InsertableClassNames()
{
    std::vector<std::string> names;
    for (const ServedClass& c : kClasses)
        names.push_back(ResString(c.readableName));
    return names;
}

std::optional<std::string> FindOleClassByName(const std::string& readableName)
{
    for (const ServedClass& c : kClasses)
        if (ResString(c.readableName) == readableName)
            return std::string(c.className);
    return std::nullopt;
}

std::string ClassOfExtension(const std::string& extension)
{
    // The leading dot counts: ".PNG" becomes ".png" and matches, while "png" or an empty extension
    // falls to kFileClass.
    const std::string ext = Lower(extension);
    const bool image = std::any_of(std::begin(kImageExtensions), std::end(kImageExtensions),
                                   [&](const char* e) { return ext == e; });
    return image ? kImageClass : kFileClass;
}

std::string FilePatternsOfClass(const std::string& className)
{
    // Unknown classes also get "*", not just kFileClass.
    if (className != kImageClass)
        return "*";
    std::string patterns;
    for (const char* e : kImageExtensions) {
        if (!patterns.empty())
            patterns += ' ';
        patterns += std::string("*") + e;
    }
    return patterns;
}

} // namespace vistrel
