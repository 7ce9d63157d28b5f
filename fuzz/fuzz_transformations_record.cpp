// Feeds arbitrary bytes to the reader of the custom transformations' record
// (the first byte chooses the little- or big-endian form, the rest is the
// body), over a small drawing whose objects the record may name. Whatever is
// read must be sound: every object named is one of the drawing's, in a slot
// its step uses; saved again and read back, the same definitions come out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands/commands_services.h"
#include "commands/custom_transformations.h"
#include "model/dravel.h"
#include "model/drawing_file_hooks.h"
#include "model/file_stream.h"
#include "model/geo_object.h"
#include "model/payload_records.h"
#include "model/type_tree.h"

namespace {

using namespace vistrel;

GeoObject* AddPoint(float x, float y)
{
    PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
    p->defined = 1;
    AddObject(p);
    return p;
}

GeoObject* AddLine()
{
    StraightObject* s = NewStraight(RealPoint{0, 0}, RealPoint{10, 10}, strLine, tiLine, ckFree);
    s->defined = 1;
    AddObject(s);
    return s;
}

GeoObject* AddMeasure(uint8_t kind)
{
    Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
    m->measureKind = kind;
    m->defined = 1;
    AddObject(m);
    return m;
}

int Count(const Dravel& d)
{
    int n = 0;
    for (CustomTransformation* t = d.customTransforms; t; t = t->next)
        ++n;
    return n;
}

void CheckSound(const Dravel& d, const std::vector<GeoObject*>& objects)
{
    for (CustomTransformation* t = d.customTransforms; t; t = t->next) {
        if (t->stepCount < 1 || t->stepCount > kMaxTransformationSteps || t->name[0] == 0 ||
            std::memchr(t->name, 0, sizeof t->name) == nullptr)
            __builtin_trap();
        for (int s = 0; s < t->stepCount; ++s) {
            const TransformationStep& step = t->steps()[s];
            if (!IsTransformationKind(step.constructionKind))
                __builtin_trap();
            for (int slot = 0; slot < kMarkSlotCount; ++slot) {
                GeoObject* o = step.objects[slot];
                if (!o)
                    continue;
                bool known = false;
                for (GeoObject* k : objects)
                    known = known || k == o;
                if (!known || !StepUsesSlot(step.constructionKind, slot))
                    __builtin_trap();
            }
        }
    }
}

// The definitions written as the writer writes them, and read back.
void RoundTrip(Dravel& d, const PointerArrayView& map)
{
    int16_t count = 0;
    const int32_t size = GetTransformationsRecordSize(count);
    if (size == 0)
        return;
    static const std::string path = "/tmp/fuzz_transformations_record_" + std::to_string(getpid());
    {
        auto stream = OpenFileStream(path.c_str(), smCreate, 1024, 0);
        if (!stream || stream->status != stOk)
            return;
        if (!WriteTransformationsRecord(count, *stream) || stream->GetPos() != size || !stream->Commit())
            __builtin_trap();
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    const int before = Count(d);
    FreeCustomTransformations();
    if (!ReadTransformationsRecord(body.data(), static_cast<int32_t>(body.size()), map, false) || Count(d) != before)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The commands' services free a drawing's definitions with it.
    static bool ready = (LoadTypeTable(), InstallCommandsServices(), true);
    (void)ready;
    if (size < 1)
        return 0;
    Dravel d;
    InitDravel(d, 1);
    SelectCurrentDravel(&d);
    std::vector<GeoObject*> objects{nullptr,           AddPoint(1, 1), AddLine(), AddMeasure(mkAngle),
                                    AddMeasure(mkDistance), AddMeasure(13), AddPoint(2, 2)};
    for (size_t i = 1; i < objects.size(); ++i)
        objects[i]->fileNumber = static_cast<int32_t>(i);
    PointerArrayView map{objects.data(), static_cast<int32_t>(objects.size()) - 1};
    const bool swap = data[0] & 1;
    ReadTransformationsRecord(data + 1, static_cast<int32_t>(size - 1), map, swap);
    CheckSound(d, objects);
    RoundTrip(d, map);
    CheckSound(d, objects);
    ClearDravel(d);
    SelectCurrentDravel(nullptr);
    return 0;
}
