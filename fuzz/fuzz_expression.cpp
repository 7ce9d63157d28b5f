// Calculation key lists come from drawing files: any list of keys, however
// damaged, is compiled or refused, and a compiled one evaluates, without a
// crash, an endless loop or a read outside the tables and stacks.
#include <cstdint>
#include <cstring>
#include <vector>

#include "commands/calculations.h"
#include "commands/expression_engine.h"
#include "commands/measurements.h"
#include "model/dravel.h"
#include "model/geo_object.h"

using namespace vistrel;

namespace {

Measurement* TheMeasurement()
{
    static Measurement* m = [] {
        Measurement* r = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
        r->value = 1.5;
        r->valueDefined = 1;
        return r;
    }();
    return m;
}

GeoObject* Lookup(void*, int n) { return n == 1 || n == 2 ? TheMeasurement() : nullptr; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Dravel dravel;
    static bool ready = [] {
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        return true;
    }();
    (void)ready;
    std::vector<int16_t> keys(size / 2);
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    RpnProgram* program = CompileCalcKeys(keys, Lookup, nullptr);
    if (program) {
        double r = 0;
        EvaluateRpnProgram(program, CalcReferenceValue, ApplyCalcFunction, r);
        FreeRpnProgram(program);
    }
    bool consistent = false;
    UnitDimension dim;
    ComputeKeyListDimension(keys, consistent, dim, Lookup, nullptr);
    return 0;
}
