/*
 * Holds a single remembered list order in a function-local static, so remembering one drawing
 * replaces what was kept for another. HintedListWalk borrows pointers into that static and
 * compares the stored object pointers without reading through them.
 */
#include "model/list_walk_hints.h"

#include <utility>

namespace vistrel {

namespace {

struct RememberedOrder {
    const Dravel* dravel = nullptr;
    std::vector<GeoObject*> order;
    std::vector<int32_t> placeOfNumber;   // by file number; -1 none
};

RememberedOrder& Remembered()
{
    static RememberedOrder remembered;
    return remembered;
}

} // namespace

void RememberListOrder(const Dravel& dravel, std::vector<GeoObject*> order, std::vector<int32_t> placeOfNumber)
{
    RememberedOrder& r = Remembered();
    r.dravel = &dravel;
    r.order = std::move(order);
    r.placeOfNumber = std::move(placeOfNumber);
}

void ForgetListOrder(const Dravel& dravel)
{
    RememberedOrder& r = Remembered();
    // The one slot may by now belong to another drawing, whose order must survive this call.
    if (r.dravel != &dravel)
        return;
    r.dravel = nullptr;
    r.order.clear();
    r.order.shrink_to_fit();
    r.placeOfNumber.clear();
    r.placeOfNumber.shrink_to_fit();
}

HintedListWalk::HintedListWalk(const Dravel& dravel, size_t from, size_t to, size_t from2, size_t to2)
    : from_(from), to_(to), from2_(from2), to2_(to2)
{
    const RememberedOrder& r = Remembered();
    // For any other drawing both pointers stay null, and At then returns without asking for
    // anything.
    if (r.dravel == &dravel) {
        order_ = &r.order;
        placeOfNumber_ = &r.placeOfNumber;
    }
}

// Objects made or deleted since shift the places: an object's number of the
// last save finds its place again.
void HintedListWalk::FindPlace(const GeoObject* object, int32_t fileNumber)
{
    const std::vector<GeoObject*>& order = *order_;
    const std::vector<int32_t>& places = *placeOfNumber_;
    if (static_cast<size_t>(fileNumber) < places.size()) {
        const int32_t at = places[static_cast<size_t>(fileNumber)];
        // A number may be stale, so the place counts only if the same object stands there;
        // otherwise place_ stays as it was.
        if (at >= 0 && static_cast<size_t>(at) < order.size() && order[static_cast<size_t>(at)] == object)
            place_ = static_cast<size_t>(at);
    }
}

} // namespace vistrel
