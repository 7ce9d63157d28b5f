#pragma once
// What the Links dialog does with the linked pictures of a drawing, apart
// from its window: the text of each line, the state of the buttons over the
// selected lines, and the actions (how a link follows its source, updating
// it now, turning it into a static picture, pointing it at another file).
// Each line's picture is saved as a clone before its first change, so that
// Cancel can put every changed picture back as it was.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/geo_object.h"
#include "platform/ole_client.h"
#include "platform/screen_types.h"

namespace vistrel {

// A line's picture before its first change.
struct LinkSaveRecord {
    OleObject* clone = nullptr;
    int16_t typeId = 0;
    uint8_t oleState = 0;
    uint8_t updateState = 0;
    RECT box;
};

// The controls of dialog 181 whose state the selection decides.
struct LinkButtonState {
    bool automaticChecked = false;   // 108
    bool manualChecked = false;      // 109
    bool updateKindEnabled = false;  // 108 and 109
    bool updateNowEnabled = false;   // 104
    bool cancelLinkEnabled = false;  // 105
    bool changeLinkEnabled = false;  // 106
};

enum LinkAction : int32_t {
    laUpdateNow = 104,
    laCancelLink = 105,
    laChangeLink = 106,
    laAutomatic = 108,
    laManual = 109,
};

// What the file chooser of Change Link starts with: a pattern of the first
// link's extension and a hint naming its kind.
struct ChangeLinkRequest {
    std::string pattern;   // "*.png"
    std::string hint;      // GBK: "图像 (.png)"
};

class LinksModel {
public:
    // chain: the linked pictures of CurrentDravel through scratchNext.
    explicit LinksModel(GeoObject* chain);
    ~LinksModel();
    LinksModel(const LinksModel&) = delete;
    LinksModel& operator=(const LinksModel&) = delete;

    size_t Count() const { return lines_.size(); }
    GeoObject* RecordAt(size_t line) const { return lines_[line].record; }
    bool HasSaved(size_t line) const { return lines_[line].saved.has_value(); }

    // The four columns of a line (GBK): the class's readable name, the
    // source's file name, the item, the update kind.
    std::array<std::string, 4> Columns(size_t line) const;
    // The line as the list shows it: the columns apart by tabs, each of the
    // first three cut to fit columnWidth - 7 by width (pixels of GBK text).
    std::string FormatLinkLine(size_t line, const std::function<int(std::string_view)>& width,
                               int columnWidth) const;

    LinkButtonState UpdateLinkButtons(const std::vector<size_t>& selected) const;
    // The chooser of Change Link for the selection; nothing without one.
    std::optional<ChangeLinkRequest> ChangeLinkFor(const std::vector<size_t>& selected) const;
    // Applies an action to each selected line in order (newPath for Change
    // Link); the lines that changed.
    std::vector<size_t> ApplyToSelectedLinks(LinkAction action, const std::vector<size_t>& selected,
                                             const std::string& newPath = {});

    // OK: the saved pictures are no longer needed.
    void Accept();
    // Cancel: every changed picture is put back as it was and drawn again.
    void Restore();

private:
    struct Line {
        GeoObject* record = nullptr;
        std::optional<LinkSaveRecord> saved;
    };
    void SaveLinkForCancel(Line& line);
    OleStatus Apply(LinkAction action, Line& line, const std::string& newPath, bool& changed);
    std::vector<Line> lines_;
};

// The longest prefix of text, at least two characters, whose width is at
// most limit; the whole text when even two characters are too wide.
std::string CutToWidth(const std::string& text, const std::function<int(std::string_view)>& width, int limit);

} // namespace vistrel
