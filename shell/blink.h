#pragma once
// The blinking of objects in a drawing pane: objects shown to the user by a
// message flash, drawn and erased in turn. The pane's timer sends the ticks;
// drawing goes through the renderer into the pane's device context.
#include "platform/screen_types.h"
#include "render/selection_marks.h"
#include <cstdint>
#include <functional>
#include <vector>

namespace vistrel {

struct GeoObject;

enum BlinkOp : int { boTick = 0, boAdd = 1, boRemove = 2, boPause = 3, boResume = 4, boAddFast = 5 };

struct BlinkEntry {
    GeoObject* object = nullptr;
    uint8_t wasHidden = 0;
    uint8_t savedLabelShown = 0;
    uint8_t labelToo = 0;
};

class BlinkList {
public:
    // What the list needs of its pane: drawing an object (erased: in the
    // window colour), its selection marks, the timer and the clock.
    struct Services {
        std::function<void(GeoObject* obj, bool erased)> drawObject;
        std::function<void(GeoObject* obj)> toggleSelectionMarks;
        std::function<void(int periodMs)> startTimer;
        std::function<void()> stopTimer;
        std::function<uint32_t()> now;
        std::function<void()> updatePane;
        // Marks a rectangle of the drawing (logical units) to be drawn again.
        std::function<void(const RECT& logical)> invalidate;
    };
    explicit BlinkList(Services services) : s_(std::move(services)) {}
    ~BlinkList();

    // The blink message; the result of a tick is the number of entries.
    int Handle(int op, GeoObject* object);
    bool Empty() const { return entries_.empty(); }
    bool Phase() const { return phase_ != 0; }
    int HiddenTime() const { return hiddenTime_; }
    int ShownTime() const { return shownTime_; }
    const std::vector<BlinkEntry>& Entries() const { return entries_; }

private:
    void DrawAll(bool erased);
    void Remove(GeoObject* object);

    Services s_;
    std::vector<BlinkEntry> entries_;   // newest first
    int hiddenTime_ = 250;
    int shownTime_ = 250;
    uint8_t phase_ = 1;
    bool timer_ = false;
};

// SelectionMarksHidden belongs to the renderer (render/selection_marks.h).

} // namespace vistrel
