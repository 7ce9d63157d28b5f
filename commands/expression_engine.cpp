/*
 * Compiles a stream of infix tokens into a postfix program and evaluates such programs on a small
 * value stack. CompileRpnProgram keeps pending operators on a stack and asks ExpressionAction what
 * to do with each incoming token against the top one. The output is checked by StackBalanced,
 * shortened by FoldConstants and copied into a block of its own size. Folding and
 * EvaluateRpnProgram share EvaluateTokens, so constants are computed by the same arithmetic at
 * either time. References and functions are resolved through callbacks. The action table is shared
 * state, loaded from a resource on first need.
 */
#include "commands/expression_engine.h"

#include <cmath>
#include <cstring>
#include <new>

#include "commands/commands_services.h"
#include "model/memory.h"
#include "resources/resources.h"

namespace vistrel {

// The row is the incoming token's kind and the column the kind on top of the operator stack, so
// the table depends on the numbering of the token kinds.
int16_t ExpressionActions[kActionRows][kActionColumns] = {};

namespace {

// Values found in the action table. Push stacks the incoming token; pop emits the top and keeps
// the incoming token for another comparison; close ends a bracket, a function or the whole
// expression.
constexpr int16_t kPush = 2;
constexpr int16_t kClose = 1;
constexpr int16_t kPop = 0;

// Stays false after a failed load, so the next lookup tries again.
bool actionsLoaded = false;

// Relies on the binary operators being numbered first, with rtPower the last of them.
bool IsBinary(uint8_t kind) { return kind <= rtPower; }

size_t ProgramBytes(int tokens) { return sizeof(RpnProgram) + sizeof(RpnToken) * static_cast<size_t>(tokens); }

// Header and tokens share one block, so a single free releases both. byteSize is recorded because
// EvaluateRpnProgram derives the token capacity from it.
RpnProgram* NewProgram(int tokens)
{
    void* p = nullptr;
    size_t bytes = ProgramBytes(tokens);
    if (!AllocMemorySized(p, bytes))
        return nullptr;
    std::memset(p, 0, bytes);
    auto* program = new (p) RpnProgram();
    program->byteSize = static_cast<int32_t>(bytes);
    for (int i = 0; i < tokens; ++i)
        new (&program->tokens()[i]) RpnToken();
    return program;
}

// Runs the stack effect of every token: each operator must find its
// operands and one value must remain, within the value stack.
bool StackBalanced(const RpnToken* tokens, int count)
{
    // For 2 3 4 * + the depth runs 1, 2, 3, 2, 1.
    int depth = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t k = tokens[i].kind;
        if (k == rtConstant || k == rtReference) {
            if (++depth > kValueStackSize)
                return false;
        } else if (IsBinary(k)) {
            if (depth < 2)
                return false;
            --depth;
        } else if (k == rtNegate || k == rtFunction) {
            if (depth < 1)
                return false;
        } else {
            return false;  // brackets and ends never reach a finished program
        }
    }
    return depth == 1;
}

// The arithmetic of one token on the value stack, in extended precision.
bool Apply(const RpnToken& t, double* stack, int& top, RpnReferenceCallback reference, RpnFunctionCallback function,
           double& exchange)
{
    switch (t.kind) {
    case rtConstant:
        if (top + 1 >= kValueStackSize)
            return false;
        stack[++top] = t.value;
        return true;
    case rtReference:
        if (top + 1 >= kValueStackSize)
            return false;
        // Preset so that a missing callback, or one that writes nothing, yields NAN instead of the
        // previous token's value.
        exchange = NAN;
        if (reference)
            reference(t, exchange);
        stack[++top] = exchange;
        return true;
    case rtAdd:
    case rtSubtract:
    case rtMultiply:
    case rtDivide:
    case rtPower: {
        if (top < 1)
            return false;
        // The right operand was pushed last, so it comes off first: 7 2 - gives a = 7, b = 2 and
        // the result 5.
        long double b = stack[top--];
        long double a = stack[top];
        long double r = 0;
        switch (t.kind) {
        case rtAdd: r = a + b; break;
        case rtSubtract: r = a - b; break;
        case rtMultiply: r = a * b; break;
        case rtDivide: r = a / b; break;
        default: r = RealPower(static_cast<double>(a), static_cast<double>(b)); break;
        }
        stack[top] = static_cast<double>(r);
        return true;
    }
    case rtNegate:
        if (top < 0)
            return false;
        stack[top] = -stack[top];
        return true;
    case rtFunction:
        if (top < 0)
            return false;
        exchange = NAN;
        if (function)
            function(t.code, &stack[top], exchange);
        stack[top] = exchange;
        return true;
    case rtEnd:
    case rtOpen:
    case rtClose:
        return true;
    default:
        return false;
    }
}

bool EvaluateTokens(const RpnToken* tokens, int count, RpnReferenceCallback reference, RpnFunctionCallback function,
                    double& result)
{
    // top is the index of the last value and -1 means empty. The caller's result also serves as
    // the exchange cell for callbacks, so it holds intermediate values until the end.
    double stack[kValueStackSize];
    int top = -1;
    for (int i = 0; i < count; ++i) {
        if (!Apply(tokens[i], stack, top, reference, function, result)) {
            result = NAN;
            return false;
        }
    }
    if (top < 0) {
        result = NAN;  // an empty program has no value
        return false;
    }
    result = stack[top];
    return true;
}

// Folding a sub-range sees only constants, so it needs no reference callback.
void FoldRange(RpnToken* tokens, int at, int length, int total, RpnFunctionCallback function)
{
    // If the evaluation fails, value is NAN and that becomes the constant. The tail then closes up
    // behind it; the caller must lower its count by length - 1.
    double value = 0;
    EvaluateTokens(tokens + at, length, nullptr, function, value);
    RpnToken folded;
    folded.kind = rtConstant;
    folded.value = value;
    tokens[at] = folded;
    std::memmove(static_cast<void*>(tokens + at + 1), tokens + at + length,
                 sizeof(RpnToken) * static_cast<size_t>(total - at - length));
}

} // namespace

bool LoadExpressionActions()
{
    auto data = res::FindRcdata(kExpressionActionsResource);
    if (!data || data->size() < kActionRows * kActionColumns * 2)
        return false;
    for (int r = 0; r < kActionRows; ++r)
        for (int c = 0; c < kActionColumns; ++c) {
            // Entries are 16-bit, low byte first, row after row. The stride of 18 bytes means nine
            // columns and must change with kActionColumns.
            size_t at = static_cast<size_t>(18 * r + 2 * c);
            ExpressionActions[r][c] = static_cast<int16_t>((*data)[at] | ((*data)[at + 1] << 8));
        }
    actionsLoaded = true;
    return true;
}

int16_t ExpressionAction(uint8_t incoming, uint8_t top)
{
    // A result of -1 matches no action, so the compiler ends with rcsBadToken.
    if (incoming >= kActionRows || top >= kActionColumns)
        return -1;
    // Code run before the start-up (tests, tools) reads the same table.
    if (!actionsLoaded)
        LoadExpressionActions();
    return ExpressionActions[incoming][top];
}

double RealPower(double x, double y)
{
    // Comes before everything else, so 0 to the power 0 is 1 as well.
    if (y == 0)
        return 1;
    long double lx = x;
    long double ly = y;
    // Small whole exponents are multiplied out, which also handles negative bases. Squaring goes
    // up to the largest power of two within n and single multiplications do the rest: for n = 10,
    // a reaches x^8 and is then multiplied by x twice. A negative exponent inverts the result.
    if (std::fabs(y) < 1000 && y == std::trunc(y)) {
        auto n = static_cast<long>(std::fabs(y));
        long double a = lx;
        long e = 1;
        while (2 * e <= n) {
            a = a * a;
            e *= 2;
        }
        while (e < n) {
            a = a * lx;
            ++e;
        }
        return static_cast<double>(y < 0 ? 1.0L / a : a);
    }
    if (x > 0)
        return static_cast<double>(std::exp(ly * std::log(lx)));
    // Larger whole exponents of a negative base use the logarithm of its magnitude; an odd
    // exponent restores the minus sign.
    if (std::fabs(y) < 32767 && y == std::trunc(y)) {
        long double r = std::exp(ly * std::log(-lx));
        bool odd = std::fmod(std::fabs(y), 2.0) == 1.0;
        return static_cast<double>(odd ? -r : r);
    }
    // For a negative base the logarithm is NAN and so is the result. A zero base gives 0 for a
    // positive exponent and infinity for a negative one.
    return static_cast<double>(std::exp(ly * std::log(lx)));
}

bool EvaluateRpnProgram(const RpnProgram* program, RpnReferenceCallback reference, RpnFunctionCallback function,
                        double& result)
{
    if (!program || program->first < 0 || program->count < 0) {
        result = NAN;
        return false;
    }
    // The token range is checked against what the block can hold before any token is read.
    size_t capacity = (static_cast<size_t>(program->byteSize) - sizeof(RpnProgram)) / sizeof(RpnToken);
    if (static_cast<size_t>(program->first) + static_cast<size_t>(program->count) > capacity) {
        result = NAN;
        return false;
    }
    return EvaluateTokens(program->tokens() + program->first, program->count, reference, function, result);
}

void FoldConstants(RpnProgram* program, RpnFunctionCallback function, RpnFoldPredicate foldable)
{
    if (!program)
        return;
    RpnToken* tokens = program->tokens() + program->first;
    int count = program->count;
    // Number of constants directly before token i. In x 2 3 * + it is 2 at the *, which folds to x
    // 6 +. Operands are never regrouped: x 1 + 2 + stays as it is, since no operator there has two
    // constants before it.
    int run = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t k = tokens[i].kind;
        if (k == rtConstant) {
            ++run;
        } else if (k == rtReference) {
            run = 0;
        } else if (IsBinary(k)) {
            if (run >= 2) {
                FoldRange(tokens, i - 2, 3, count, function);
                count -= 2;
                run -= 1;
                // Steps back onto the new constant, so the loop goes on with the token after it.
                // The run drops by one because two constants became one.
                i -= 2;
            } else {
                run = 0;
            }
        } else if (k == rtNegate || k == rtFunction) {
            // Negation may always fold; a function only when the predicate allows its code, and
            // without a predicate none does.
            bool mayFold = k == rtNegate || (foldable && foldable(tokens[i].code));
            if (run >= 1 && mayFold) {
                FoldRange(tokens, i - 1, 2, count, function);
                count -= 1;
                i -= 1;
            } else if (!mayFold) {
                run = 0;
            }
        }
    }
    program->count = static_cast<int16_t>(count);
}

// Returns a block the caller releases with FreeRpnProgram, or nullptr with the reason in status.
// If the table ranks * above +, 2 + 3 * 4 comes out as 2 3 4 * +.
RpnProgram* CompileRpnProgram(RpnFoldPredicate foldable, RpnFunctionCallback function, int keyCount, void* context,
                              RpnTokenSource source, RpnCompileStatus* status)
{
    RpnCompileStatus dummy = rcsOk;
    RpnCompileStatus& st = status ? *status : dummy;
    st = rcsOk;
    // The upper limit keeps the token count within the int16_t field of the program.
    if (keyCount < 0 || keyCount > 30000 || !source) {
        st = rcsTooLong;
        return nullptr;
    }
    int capacity = keyCount + 1;
    RpnProgram* work = NewProgram(capacity);
    if (!work) {
        st = rcsNoMemory;
        return nullptr;
    }
    RpnToken* out = work->tokens();
    int outCount = 0;
    RpnToken stack[kOperatorStackSize];
    int top = 0;
    // The end marker at the bottom is what the final end token meets; removing it takes top to -1
    // and stops the loop.
    stack[0].kind = rtEnd;
    // True while a value is expected. It starts true, so empty input fails with rcsMissingOperand.
    bool operand = true;
    // False while the incoming token is still being compared, as one token can pop several
    // operators before it is used up.
    bool needToken = true;
    RpnToken incoming;
    // Every token read is one key or more, plus the final end: a source that
    // keeps delivering past that is cut off.
    int reads = 0;
    auto fail = [&](RpnCompileStatus why) {
        st = why;
        FreeRpnProgram(work);
        return static_cast<RpnProgram*>(nullptr);
    };
    auto emit = [&](const RpnToken& t) {
        if (outCount >= capacity)
            return false;
        out[outCount++] = t;
        return true;
    };
    while (top >= 0) {
        if (needToken) {
            if (++reads > capacity + kOperatorStackSize)
                return fail(rcsTooLong);
            incoming = source(context);
            needToken = false;
            if (incoming.kind >= kRpnTokenKindCount)
                return fail(rcsBadToken);
        }
        uint8_t k = incoming.kind;
        if (operand) {
            // Openings and prefix operators go on the stack without consulting the table, and an
            // operand is still expected after them.
            if (k == rtOpen || k == rtFunction || k == rtNegate) {
                if (top + 1 >= kOperatorStackSize)
                    return fail(rcsTooDeep);
                stack[++top] = incoming;
            } else if (k == rtConstant || k == rtReference) {
                if (!emit(incoming))
                    return fail(rcsTooLong);
                operand = false;
            } else {
                return fail(rcsMissingOperand);
            }
            needToken = true;
            continue;
        }
        if (!(IsBinary(k) || k == rtEnd || k == rtClose))
            return fail(rcsMissingOperator);
        uint8_t topKind = stack[top].kind;
        int16_t action = ExpressionAction(k, topKind);
        if (action == kPush) {
            if (k == rtClose || k == rtEnd)
                return fail(rcsUnbalanced);
            if (top + 1 >= kOperatorStackSize)
                return fail(rcsTooDeep);
            stack[++top] = incoming;
            needToken = true;
            operand = true;
        } else if (action == kClose) {
            if (topKind == rtOpen) {
                if (k != rtClose)
                    return fail(rcsUnbalanced);
                // The bracket is dropped without output, since postfix order already expresses the
                // grouping. operand stays false because the bracketed part counts as a complete
                // value.
                --top;
                needToken = true;
                continue;
            }
            // A function token acts as its own opening bracket. The closing one uses it up and
            // emits the function after its argument.
            if (topKind == rtFunction) {
                if (k != rtClose)
                    return fail(rcsUnbalanced);
                needToken = true;
            } else if (topKind == rtEnd && k != rtEnd) {
                return fail(rcsUnbalanced);
            }
            if (!emit(stack[top]))
                return fail(rcsTooLong);
            --top;
        } else if (action == kPop) {
            if (topKind == rtOpen || topKind == rtFunction || topKind == rtEnd)
                return fail(rcsUnbalanced);  // an opening that the input never closes
            if (!emit(stack[top]))
                return fail(rcsTooLong);
            --top;
        } else {
            return fail(rcsBadToken);
        }
    }
    // The last output token is the end that emptied the stack.
    work->first = 0;
    work->count = static_cast<int16_t>(outCount - 1);
    // Checked before folding, so a deeply nested expression is refused even if its constants would
    // have folded to a single value.
    if (!StackBalanced(work->tokens(), work->count))
        return fail(rcsTooDeep);
    FoldConstants(work, function, foldable);
    // Folding lowers count but not the block's size, so the remaining tokens move to a block that
    // fits them.
    RpnProgram* finished = NewProgram(work->count);
    if (!finished) {
        // The working block is a correct program too, only larger.
        return work;
    }
    std::memcpy(static_cast<void*>(finished->tokens()), work->tokens(),
                sizeof(RpnToken) * static_cast<size_t>(work->count));
    finished->first = 0;
    finished->count = work->count;
    FreeRpnProgram(work);
    return finished;
}

void FreeRpnProgram(void* program)
{
    if (program)
        FreeMemory(program);
}

} // namespace vistrel
