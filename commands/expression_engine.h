#pragma once
// The expression engine of calculations: infix token lists compiled into
// postfix programs by an operator-precedence table, constant folding, and an
// evaluator that leaves references and functions to its callers.
//
// Key lists come from drawing files, so the compiler trusts nothing: every
// token kind, both stacks, the brackets and the operand count are checked,
// and a list that would not evaluate cleanly is refused.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vistrel {

enum RpnTokenKind : uint8_t {
    rtAdd = 0,
    rtSubtract = 1,
    rtMultiply = 2,
    rtDivide = 3,
    rtPower = 4,
    rtEnd = 5,  // end of input; also the bottom of the operator stack
    rtOpen = 6,
    rtFunction = 7,
    rtNegate = 8,
    rtClose = 9,
    rtConstant = 10,
    rtReference = 11,
};
constexpr uint8_t kRpnTokenKindCount = 12;

// Reference codes: 0 the object's value, c >= 1 its component c, and the
// two constants that carry their own unit.
constexpr int16_t kRefValue = 0;
constexpr int16_t kRefAngleConstant = -1;
constexpr int16_t kRefDistanceConstant = -2;

// One token. In memory only, so the payload holds a native pointer.
struct RpnToken {
    uint8_t kind = rtEnd;  // RpnTokenKind; anything else is a bad token
    int16_t code = 0;      // function code (rtFunction), reference code (rtReference)
    double value = 0;      // rtConstant
    float real = 0;        // rtReference with a constant code: radians or pixels
    void* object = nullptr;  // rtReference with code >= 0: the measurement
};

struct RpnProgram {
    int32_t byteSize = 0;  // of the whole block; used to free it
    int16_t first = 0;
    int16_t count = 0;
    RpnToken* tokens() { return reinterpret_cast<RpnToken*>(this + 1); }
    const RpnToken* tokens() const { return reinterpret_cast<const RpnToken*>(this + 1); }
};

constexpr int kOperatorStackSize = 40;
constexpr int kValueStackSize = 41;

using RpnTokenSource = RpnToken (*)(void* context);
using RpnReferenceCallback = void (*)(const RpnToken& token, double& value);
using RpnFunctionCallback = void (*)(int16_t code, double* argument, double& value);
using RpnFoldPredicate = bool (*)(int16_t code);

enum RpnCompileStatus : uint8_t {
    rcsOk = 0,
    rcsNoMemory = 1,
    rcsBadToken = 2,        // a kind the engine does not know
    rcsMissingOperand = 3,  // an operator, bracket or end where an operand belongs
    rcsMissingOperator = 4, // an operand or opening where an operator belongs
    rcsUnbalanced = 5,      // a closing bracket without opening, or an opening never closed
    rcsTooDeep = 6,         // the operator or value stack would overflow
    rcsTooLong = 7,         // more tokens than the key count allows
};

// The compiler's action table (RCDATA 128): row the incoming token's kind,
// column the kind on top of the operator stack; 2 push, 1 close, 0 pop.
// The start-up loads it; code run before then loads it on first use.
constexpr unsigned kExpressionActionsResource = 128;
constexpr int kActionRows = 10;
constexpr int kActionColumns = 9;
extern int16_t ExpressionActions[kActionRows][kActionColumns];
// Loads the action table from its resource; false when it is missing or short.
bool LoadExpressionActions();
// The action for an incoming kind (0..9) against the kind on top (0..8).
int16_t ExpressionAction(uint8_t incoming, uint8_t top);

// Compiles keyCount keys delivered by source into a folded program; nil when
// memory is short or the list is refused (status tells which).
RpnProgram* CompileRpnProgram(RpnFoldPredicate foldable, RpnFunctionCallback function, int keyCount, void* context,
                              RpnTokenSource source, RpnCompileStatus* status = nullptr);

// Evaluates count tokens from first. False (and a NaN result) for a program
// that would leave its value stack; a compiled program never does.
bool EvaluateRpnProgram(const RpnProgram* program, RpnReferenceCallback reference, RpnFunctionCallback function,
                        double& result);

void FoldConstants(RpnProgram* program, RpnFunctionCallback function, RpnFoldPredicate foldable);

double RealPower(double x, double y);

// FreeRpnProgram (commands_services.h) frees a program block.

} // namespace vistrel
