// Resource compiler: reads the readable resource sources and writes one C++
// file holding the program's string table and data tables as bytes.
//
// strings/*.txt   lines "<id> <text>"; '#' starts a comment line. The text is
//                 UTF-8 and becomes GBK. Escapes: \\ \n \t \r \0 \xHH (a raw byte).
// rcdata/*.txt    "rcdata <id>" first, then rows of "i8|u8|i16|u16|i32|u32|f32|f64 v...",
//                 "text <escaped text>", "zeros <n>" and at most one "size <n>"
//                 (the table is padded with zeros to n bytes). Little-endian.
// menus/*.txt, accelerators/*.txt, dialogs/*.txt
//                 "menu <id>", "accelerators <id>" or "dialog <id>" first; the rest
//                 of the file is the resource's source, kept as GBK text and read
//                 by the shell (shell/menu_model.h, shell/accelerators.h,
//                 shell/dialog_template.h). Escapes are left for that reader.
// pictures/*.txt  bitmaps and cursors as grids: "bitmap <id> <w> <h>" or
//                 "cursor <id> <w> <h> <hotX> <hotY>", then "colour <c> <RRGGBB>"
//                 or "colour <c> none" lines, then h rows of w characters. A file
//                 may hold several pictures. Stored as u16 w, h, hotX, hotY, then
//                 w x h pixels of u32 0xAARRGGBB, rows from the top.
// help/*.txt      help topics: "topic <id>[,<id>...] <title>" starts a topic, the
//                 lines up to the next one are its body (GBK, comment lines
//                 dropped). Stored under each id as the title, a newline and
//                 the body.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "rescomp: %s: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

std::string Utf8ToGbk(const std::string& utf8, const std::string& where)
{
    if (utf8.empty())
        return {};
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        Fail(where, "no UTF-8 to GBK converter");
    std::string out(utf8.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = out.data();
    size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<size_t>(-1)) {
        iconv_close(cd);
        Fail(where, "text not representable in GBK: " + utf8);
    }
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// Decodes the escapes; plain runs are converted to GBK, \xHH bytes kept raw.
std::string DecodeText(const std::string& s, const std::string& where)
{
    std::string result, run;
    auto flush = [&] { result += Utf8ToGbk(run, where); run.clear(); };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            run += s[i];
            continue;
        }
        if (++i >= s.size())
            Fail(where, "text ends in a backslash");
        switch (s[i]) {
        case '\\': run += '\\'; break;
        case 'n': run += '\n'; break;
        case 't': run += '\t'; break;
        case 'r': run += '\r'; break;
        case '0': flush(); result += '\0'; break;
        case 'x': {
            if (i + 2 >= s.size())
                Fail(where, "short \\x escape");
            std::string hex = s.substr(i + 1, 2);
            char* end = nullptr;
            long v = std::strtol(hex.c_str(), &end, 16);
            if (hex.size() != 2 || *end != '\0')
                Fail(where, "bad \\x escape");
            flush();
            result += static_cast<char>(v);
            i += 2;
            break;
        }
        default: Fail(where, std::string("unknown escape \\") + s[i]);
        }
    }
    flush();
    return result;
}

struct Table {
    std::string bytes;
    std::string where;
};

std::map<unsigned, Table> strings;
std::map<unsigned, Table> rcdata;
unsigned ParseId(const std::string& token, const std::string& where)
{
    char* end = nullptr;
    unsigned long v = std::strtoul(token.c_str(), &end, 0);
    if (token.empty() || *end != '\0' || v > 0xFFFF)
        Fail(where, "bad resource id '" + token + "'");
    return static_cast<unsigned>(v);
}

std::map<unsigned, Table> menus;
std::map<unsigned, Table> accelerators;
std::map<unsigned, Table> dialogs;

// A source kept as text: the header line names the id, the rest is converted
// to GBK whole (comment lines dropped, so the reader never sees them).
void ReadTextResource(const std::string& path, const std::string& keyword, std::map<unsigned, Table>& table)
{
    std::ifstream in(path, std::ios::binary);
    std::string line, body;
    long id = -1;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string where = path + ":" + std::to_string(n);
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (id < 0) {
            std::istringstream words(line);
            std::string op, t;
            words >> op >> t;
            if (op != keyword)
                Fail(where, "\"" + keyword + " <id>\" must come first");
            id = ParseId(t, where);
            continue;
        }
        body += Utf8ToGbk(line, where);
        body += '\n';
    }
    if (id < 0)
        Fail(path, "no \"" + keyword + " <id>\" line");
    if (table.count(static_cast<unsigned>(id)))
        Fail(path, keyword + " " + std::to_string(id) + " also in " + table[static_cast<unsigned>(id)].where);
    table[static_cast<unsigned>(id)] = {body, path};
}

void Put(std::string& out, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void ReadStrings(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::string where = path + ":" + std::to_string(n);
        size_t sep = line.find_first_of(" \t");
        std::string idText = line.substr(0, sep);
        std::string text = sep == std::string::npos ? "" : line.substr(sep + 1);
        unsigned id = ParseId(idText, where);
        std::string bytes = DecodeText(text, where);
        auto found = strings.find(id);
        if (found != strings.end() && found->second.bytes != bytes)
            Fail(where, "string " + idText + " differs from " + found->second.where);
        strings[id] = {bytes, where};
    }
}

void ReadRcdata(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line, bytes;
    long id = -1, size = -1;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string where = path + ":" + std::to_string(n);
        std::istringstream words(line);
        std::string op;
        if (!(words >> op) || op[0] == '#')
            continue;
        if (op == "rcdata") {
            std::string t;
            words >> t;
            id = ParseId(t, where);
            continue;
        }
        if (id < 0)
            Fail(where, "\"rcdata <id>\" must come first");
        if (op == "text") {
            size_t at = line.find("text") + 5;
            bytes += DecodeText(at <= line.size() ? line.substr(at) : "", where);
            continue;
        }
        if (op == "size" || op == "zeros") {
            long v = -1;
            words >> v;
            if (v < 0)
                Fail(where, op + " needs a count");
            if (op == "size")
                size = v;
            else
                bytes.append(static_cast<size_t>(v), '\0');
            continue;
        }
        int width = 0;
        bool isFloat = false;
        if (op == "i8" || op == "u8") width = 1;
        else if (op == "i16" || op == "u16") width = 2;
        else if (op == "i32" || op == "u32") width = 4;
        else if (op == "f32") { width = 4; isFloat = true; }
        else if (op == "f64") { width = 8; isFloat = true; }
        else Fail(where, "unknown row kind '" + op + "'");
        std::string v;
        while (words >> v) {
            if (v[0] == '#')
                break;
            char* end = nullptr;
            if (isFloat) {
                double d = std::strtod(v.c_str(), &end);
                if (*end != '\0')
                    Fail(where, "bad number " + v);
                if (width == 4) {
                    float f = static_cast<float>(d);
                    uint32_t u;
                    std::memcpy(&u, &f, 4);
                    Put(bytes, u, 4);
                } else {
                    uint64_t u;
                    std::memcpy(&u, &d, 8);
                    Put(bytes, u, 8);
                }
                continue;
            }
            long long x = std::strtoll(v.c_str(), &end, 0);
            if (*end != '\0')
                Fail(where, "bad number " + v);
            // Signed rows also take their unsigned spelling (i16 0xFFFF is -1).
            long long lo = op[0] == 'i' ? -(1LL << (8 * width - 1)) : 0;
            long long hi = (1LL << (8 * width)) - 1;
            if (x < lo || x > hi)
                Fail(where, "value out of range: " + v);
            Put(bytes, static_cast<uint64_t>(x), width);
        }
    }
    if (id < 0)
        Fail(path, "no \"rcdata <id>\" line");
    if (size >= 0) {
        if (static_cast<long>(bytes.size()) > size)
            Fail(path, "table is larger than its size");
        bytes.resize(static_cast<size_t>(size), '\0');
    }
    if (rcdata.count(static_cast<unsigned>(id)))
        Fail(path, "rcdata " + std::to_string(id) + " also in " + rcdata[static_cast<unsigned>(id)].where);
    rcdata[static_cast<unsigned>(id)] = {bytes, path};
}

std::map<unsigned, Table> pictures;

void ReadPictures(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    long id = -1, w = 0, h = 0, hx = 0, hy = 0, rows = 0;
    std::map<char, uint32_t> colours;
    std::string bytes, where;
    auto finish = [&] {
        if (id < 0)
            return;
        if (rows != h)
            Fail(where, "picture " + std::to_string(id) + " has " + std::to_string(rows) + " rows");
        if (pictures.count(static_cast<unsigned>(id)))
            Fail(where, "picture " + std::to_string(id) + " given twice");
        pictures[static_cast<unsigned>(id)] = {bytes, path};
        id = -1;
    };
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        where = path + ":" + std::to_string(n);
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string op;
        words >> op;
        if (op == "bitmap" || op == "cursor") {
            finish();
            std::string t;
            words >> t >> w >> h;
            id = ParseId(t, where);
            hx = hy = 0;
            if (op == "cursor")
                words >> hx >> hy;
            if (!words || w <= 0 || h <= 0 || w > 1024 || h > 1024 || hx < 0 || hy < 0 || hx >= w || hy >= h)
                Fail(where, "bad picture header");
            colours.clear();
            bytes.clear();
            rows = 0;
            Put(bytes, static_cast<uint64_t>(w), 2);
            Put(bytes, static_cast<uint64_t>(h), 2);
            Put(bytes, static_cast<uint64_t>(hx), 2);
            Put(bytes, static_cast<uint64_t>(hy), 2);
        } else if (op == "colour" && id >= 0 && rows == 0 && line.size() > 7 && line[6] == ' ') {
            const char c = line[7];
            std::string value = line.substr(8);
            value.erase(0, value.find_first_not_of(' '));
            if (value == "none") {
                colours[c] = 0;
            } else {
                char* end = nullptr;
                unsigned long rgb = std::strtoul(value.c_str(), &end, 16);
                if (value.size() != 6 || *end != '\0')
                    Fail(where, "bad colour " + value);
                colours[c] = 0xFF000000u | static_cast<uint32_t>(rgb);
            }
        } else if (id >= 0) {
            if (static_cast<long>(line.size()) != w || rows >= h)
                Fail(where, "row of the wrong width, or too many rows");
            for (char c : line) {
                auto it = colours.find(c);
                if (it == colours.end())
                    Fail(where, std::string("no colour for '") + c + "'");
                Put(bytes, it->second, 4);
            }
            ++rows;
        } else {
            Fail(where, "picture header expected");
        }
    }
    finish();
}

std::map<unsigned, Table> helpTopics;

void ReadHelp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string line, body, where;
    std::vector<unsigned> ids;
    auto finish = [&] {
        for (unsigned id : ids) {
            if (helpTopics.count(id))
                Fail(where, "help topic " + std::to_string(id) + " also in " + helpTopics[id].where);
            helpTopics[id] = {body, where};
        }
        ids.clear();
        body.clear();
    };
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '#')
            continue;
        if (line.rfind("topic ", 0) == 0) {
            finish();
            where = path + ":" + std::to_string(n);
            size_t at = 6;
            size_t end = line.find(' ', at);
            if (end == std::string::npos)
                Fail(where, "a topic needs its ids and a title");
            std::string list = line.substr(at, end - at);
            for (size_t from = 0; from <= list.size();) {
                size_t comma = list.find(',', from);
                ids.push_back(ParseId(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from), where));
                if (comma == std::string::npos)
                    break;
                from = comma + 1;
            }
            std::string title = line.substr(end + 1);
            if (title.find_first_not_of(' ') == std::string::npos)
                Fail(where, "a topic needs a title");
            body = Utf8ToGbk(title, where) + "\n";
            continue;
        }
        if (ids.empty()) {
            if (line.find_first_not_of(" \t") != std::string::npos)
                Fail(path + ":" + std::to_string(n), "\"topic <id> <title>\" must come first");
            continue;
        }
        body += Utf8ToGbk(line, path + ":" + std::to_string(n));
        body += '\n';
    }
    finish();
}

std::string Literal(const std::string& bytes)
{
    std::string out = "\"";
    char buf[8];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "\\%03o", c);
        out += buf;
    }
    return out + "\"";
}

void WriteTable(std::ofstream& out, const char* name, const std::map<unsigned, Table>& table)
{
    out << "const ResourceEntry " << name << "[] = {\n";
    for (const auto& [id, t] : table)
        out << "    {" << id << ", " << t.bytes.size() << ", reinterpret_cast<const unsigned char*>("
            << Literal(t.bytes) << ")},\n";
    if (table.empty())
        out << "    {0, 0, nullptr},\n";
    out << "};\nconst size_t " << name << "Count = " << (table.empty() ? 0 : table.size()) << ";\n\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        Fail("usage", "rescomp OUTPUT.cpp SOURCES...");
    for (int i = 2; i < argc; ++i) {
        std::string path = argv[i];
        // The kind is the folder the source sits in, not a word anywhere in
        // its path: a checkout may itself live under a folder named "dialogs".
        const std::string folder = std::filesystem::path(path).parent_path().filename().string();
        if (folder == "strings")
            ReadStrings(path);
        else if (folder == "rcdata")
            ReadRcdata(path);
        else if (folder == "menus")
            ReadTextResource(path, "menu", menus);
        else if (folder == "accelerators")
            ReadTextResource(path, "accelerators", accelerators);
        else if (folder == "dialogs")
            ReadTextResource(path, "dialog", dialogs);
        else if (folder == "pictures")
            ReadPictures(path);
        else if (folder == "help")
            ReadHelp(path);
        else
            Fail(path, "unknown kind of resource source");
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << "// Generated by rescomp from resources/. Do not edit.\n"
           "#include \"resources/resource_data.h\"\n\nnamespace vistrel::res {\n\n";
    WriteTable(out, "kStringTable", strings);
    WriteTable(out, "kRcdataTable", rcdata);
    WriteTable(out, "kMenuTable", menus);
    WriteTable(out, "kAcceleratorTable", accelerators);
    WriteTable(out, "kDialogTable", dialogs);
    WriteTable(out, "kPictureTable", pictures);
    WriteTable(out, "kHelpTable", helpTopics);
    out << "} // namespace vistrel::res\n";
    return out ? 0 : 1;
}
