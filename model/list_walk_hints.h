#pragma once
// The order of a drawing's object list as it stood at its last full walk (a
// read or a save), kept so that the next full walk can ask for the records a
// few places ahead: a walk along the links waits for each record in turn, and
// the records lie scattered over the heap. Hints only: the links decide every
// walk, and a record that is gone by now is only asked for, never read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/record_prefetch.h"

namespace vistrel {

struct Dravel;
struct GeoObject;

// Remembers the list of `dravel`, head first. placeOfNumber: when a save just
// numbered the objects, the place in `order` of each file number (-1 none);
// the numbers lead the next walk back to its place in the order when objects
// came or went since.
void RememberListOrder(const Dravel& dravel, std::vector<GeoObject*> order, std::vector<int32_t> placeOfNumber = {});

// Forgets what was remembered of `dravel` (a drawing that is cleared).
void ForgetListOrder(const Dravel& dravel);

// Follows one walk from the head of the list, asking for the bytes [from, to)
// of the records a few places ahead of the one it is at.
class HintedListWalk {
public:
    // [from2, to2): a second stretch of bytes, where the walk reads two far
    // apart and the lines between are not wanted.
    HintedListWalk(const Dravel& dravel, size_t from, size_t to, size_t from2 = 0, size_t to2 = 0);
    // Called for each object in turn before its record is read; fileNumber is
    // the number the object carried before this walk changed it. Inline: a
    // redraw walks every object of the drawing.
    void At(const GeoObject* object, int32_t fileNumber)
    {
        if (!order_)
            return;
        if (fileNumber >= 1)
            FindPlace(object, fileNumber);
        const std::vector<GeoObject*>& order = *order_;
        if (place_ >= order.size() || order[place_] != object)
            missed_ = true;
        if (place_ + kAhead < order.size()) {
            PrefetchRecordBytes(order[place_ + kAhead], from_, to_);
            if (to2_ > from2_)
                PrefetchRecordBytes(order[place_ + kAhead], from2_, to2_);
        }
        ++place_;
    }
    // After the walk: the remembered order was the list, object for object.
    bool Followed() const { return order_ && !missed_ && place_ == order_->size(); }
    // So far: every object was the remembered order's, from its start.
    bool Following() const { return order_ && !missed_; }
    // The remembered order, or null.
    const std::vector<GeoObject*>* Order() const { return order_; }

private:
    // How many records ahead are asked for: enough to cover the time memory
    // takes to answer while the records before are handled.
    static constexpr size_t kAhead = 12;
    void FindPlace(const GeoObject* object, int32_t fileNumber);

    const std::vector<GeoObject*>* order_ = nullptr;
    const std::vector<int32_t>* placeOfNumber_ = nullptr;
    size_t place_ = 0;
    bool missed_ = false;
    size_t from_, to_, from2_, to2_;
};

} // namespace vistrel
