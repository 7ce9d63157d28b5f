// Objects as a damaged drawing file may leave them, drawn: any screen
// coordinates, reals of any bit pattern, any style, weight, type and button
// type, labels without terminators. Drawing, erasing, marking, labelling,
// the marquee tests and the redraw of a rectangle must stay within the
// records and the image and be free of undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/region_redraw.h"
#include "platform/fixed_text_metrics.h"
#include "platform/raster_device_context.h"
#include "render/draw_object.h"
#include "render/markup/text_device.h"
#include "render/object_colours.h"
#include "render/offworld.h"
#include "render/selection_marks.h"
#include "render/straight_clip.h"
#include "render/text_styles.h"

namespace {

using namespace vistrel;

// Hands out the input bytes in order, and 0 once they are used up, so MakeObject can fill its
// fields however short the input is. The entry function makes one to three objects, lists them in
// the static scene's dravel, draws and tests each one, works on the list as a whole, then unlinks
// and frees them before the next input.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Fills the value byte by byte, so a float may come out as NaN or infinity. T must be a type
    // for which any bytes will do, as the integers and floats asked for here are.
    template <class T>
    T Get()
    {
        T v{};
        auto* bytes = reinterpret_cast<uint8_t*>(&v);
        for (size_t i = 0; i < sizeof v; ++i)
            bytes[i] = Byte();
        return v;
    }
    POINT Point() { return POINT{Get<int16_t>(), Get<int16_t>()}; }
    RECT Rect() { return RECT{Get<int16_t>(), Get<int16_t>(), Get<int16_t>(), Get<int16_t>()}; }
    RealPoint Real() { return RealPoint{Get<float>(), Get<float>()}; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Built once and kept for all inputs. CurrentDC and WindowDC get raw pointers to the context owned
// here, and the current dravel is the member below, so a Scene must not be copied, moved or
// destroyed while drawing goes on.
struct Scene {
    Scene()
    {
        image = Bitmap::Create(256, 192, false, kWhite);
        dc = std::make_unique<RasterDeviceContext>(image, std::make_shared<FixedTextMetrics>(), false);
        dc->SetBkMode(BkMode::Transparent);
        CurrentDC = dc.get();
        WindowDC = dc.get();
        InitObjectColours(24);
        CreateBackgroundBrush();
        InstallTextStyleHooks();
        InstallObjectDrawingHooks();
        InitDravel(dravel, 1);
        dravel.visibleRect = RECT{0, 0, 256, 192};
        // Reaches 100 beyond the image on each side: 256 + 100 = 356 and 192 + 100 = 292.
        dravel.lineClipRect = RECT{-100, -100, 356, 292};
        SelectCurrentDravel(&dravel);
    }
    Bitmap image;
    std::unique_ptr<RasterDeviceContext> dc;
    Dravel dravel{};
};

// The entries are single bytes, so sizeof gives their count: a byte of 10 picks entry 10 % 8 = 2,
// okAxis.
constexpr uint8_t kKinds[] = {okPoint, okStraight, okAxis, okCircle, okArc, okArcInterior, okInterior, okButton};

GeoObject* MakeObject(Input& in)
{
    const uint8_t kind = kKinds[in.Byte() % sizeof kKinds];
    const int16_t vertices = static_cast<int16_t>(in.Byte() % 12);
    // Every record is large enough for the payload of any kind read here.
    const size_t extra = (sizeof(POINT) + sizeof(RealPoint)) * static_cast<size_t>(vertices);
    GeoObject* obj = nullptr;
    switch (kind) {
    case okPoint: {
        auto* p = AllocObjectRecordOf<PointObject>(kPointRecordSize, 512);
        p->position = in.Real();
        p->screenPos = in.Point();
        p->labelOffsetX = in.Get<int16_t>();
        p->labelOffsetY = in.Get<int16_t>();
        obj = p;
        break;
    }
    case okStraight:
    case okAxis: {
        auto* s = AllocObjectRecordOf<StraightObject>(kStraightRecordSize, 512);
        s->position = in.Real();
        s->position2 = in.Real();
        s->screenPos = in.Point();
        s->screenPos2 = in.Point();
        s->drawStart = in.Point();
        s->drawEnd = in.Point();
        s->dx = in.Get<float>();
        s->dy = in.Get<float>();
        s->screenDx = in.Get<int16_t>();
        s->screenDy = in.Get<int16_t>();
        s->slope = in.Get<float>();
        s->intercept = in.Get<float>();
        s->labelParameter = in.Get<float>();
        s->labelAnchor1 = in.Point();
        s->labelAnchor2 = in.Point();
        s->straightKind = in.Byte();
        obj = s;
        break;
    }
    case okCircle:
    case okArc:
    case okArcInterior: {
        auto* a = AllocObjectRecordOf<ArcObject>(kArcRecordSize, 512);
        a->position = in.Real();
        a->radius = in.Get<float>();
        a->screenPos = in.Point();
        a->screenRadius = in.Get<int16_t>();
        a->labelDirX = in.Get<float>();
        a->labelDirY = in.Get<float>();
        a->startPoint = in.Real();
        a->endPoint = in.Real();
        a->startAngle = in.Get<float>();
        a->endAngle = in.Get<float>();
        a->circleRect = in.Rect();
        a->labelParameter = in.Get<float>();
        obj = a;
        break;
    }
    case okInterior: {
        auto* i = AllocObjectRecordOf<InteriorObject>(InteriorRecordSize(vertices), extra + 512);
        // One count sizes the record, is stored here and bounds the loop below. The three must
        // agree: a stored count larger than the allocation would send readers past the vertices.
        i->vertexCount = vertices;
        i->isCircle = in.Byte() & 1;
        i->hatchPhase = in.Byte();
        i->labelDirX = in.Get<float>();
        i->labelDirY = in.Get<float>();
        POINT* v = InteriorScreenVertices(i);
        for (int k = 0; k < vertices; ++k)
            v[k] = in.Point();
        obj = i;
        break;
    }
    default: {
        ActionButton* b = NewButtonRecord(tiActionButton, ckActionButton, 0, 0);
        // Without a record obj stays null, and the caller skips the slot.
        if (b != nullptr)
            b->buttonType = in.Byte();
        obj = b;
        break;
    }
    }
    if (obj == nullptr)
        return nullptr;
    // The fields common to all kinds are written after this call, so whatever it sets in them, the
    // input's values are the ones drawn.
    InitObjectRecord(obj, static_cast<ObjectKind>(kind));
    obj->bounds = in.Rect();
    obj->typeId = in.Get<int16_t>();
    obj->styleByte = in.Byte();
    obj->lineWeight = in.Byte() % 4;
    obj->labelShown = in.Byte() & 1;
    obj->label.hasSubscript = in.Byte() & 1;
    // Filled to the last character with no terminator added, so code that reads the label has to
    // stop at the array's end by itself.
    for (char& c : obj->label.text)
        c = static_cast<char>(in.Byte());
    for (char& c : obj->label.markup)
        c = static_cast<char>(in.Byte());
    obj->labelWidth = in.Get<int16_t>();
    obj->labelAscent = in.Get<int16_t>();
    obj->labelHeight = in.Get<int16_t>();
    return obj;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scene scene;
    Input in(data, size);
    // 1 to 3, matching the size of objects: a byte of 5 gives 1 + 5 % 3 = 3.
    const int count = 1 + in.Byte() % 3;
    GeoObject* objects[3] = {};
    for (int i = 0; i < count; ++i) {
        objects[i] = MakeObject(in);
        if (objects[i] != nullptr)
            AddObject(objects[i]);
    }
    const RECT rect = in.Rect();
    for (int i = 0; i < count; ++i) {
        GeoObject* obj = objects[i];
        if (obj == nullptr)
            continue;
        DrawObject(obj);
        ToggleSelectionMarks(obj);
        // The second toggle undoes the first, so both marking and unmarking run and the object
        // goes on as it was.
        ToggleSelectionMarks(obj);
        // Of the kinds made here, only these two were allocated as StraightObject, so the cast
        // must not be reached by the others.
        if (obj->kind == okStraight || obj->kind == okAxis)
            UpdateLineLabelAnchors(*AsStraight(obj));
        if (obj->kind == okInterior)
            GetPolygonLabelPoint(*obj, in.Get<float>());
        ObjectIntersectsRect(*obj, rect);
        RECT extent = kEmptyContentExtent;
        GetObjectExtentRect(extent, obj);
    }
    SelectObjectsInRect(rect);
    RedrawObjectsInRect(rect, true);
    DeselectAll();
    for (int i = 0; i < count; ++i) {
        if (objects[i] == nullptr)
            continue;
        RECT erased{};
        // Unlink before freeing: the scene's list outlives this call, and the next input's redraw
        // would follow a pointer to a freed record.
        UnlinkObject(objects[i], erased);
        FreeObjectRecord(objects[i]);
    }
    return 0;
}
