#pragma once
// The boundary of one user operation on a drawing: a command of the menus or
// the keys, a press in the pane with the motion it starts, an idle step.
//
// Memory can run out anywhere inside: in the program's own blocks, which
// come back empty (AllocMemory and the rest), and in the standard containers
// and the libraries, whose operator new throws std::bad_alloc once the
// reserves are gone. Neither may end the program or leave a drawing half
// changed. So each operation runs inside RunDrawingOperation: the drawing's
// state is taken first (DrawingCheckpoint), a std::bad_alloc is caught here
// and goes no further (never into the window library's event loop), and when
// the operation threw or any allocation failed for good while it ran, the
// drawing is put back as it was, the transient states of drawing and motions
// are ended, and the window is repainted. A throw is then answered with
// message 2453 (not enough memory for the operation); an operation that
// refused by itself has told the user already. The reserves are gone by then:
// the idle step warns, or ends the program after letting the user save.
#include <type_traits>
#include <utility>

namespace vistrel {

struct Dravel;

enum class RedoList : bool {
    Held,   // set aside while the operation runs (every operation but undo and redo)
    Used,   // undo and redo work on it
};

// A reference to the operation's code; it allocates nothing, so nothing
// can run out before the guard is in place.
class OperationRef {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, OperationRef>>>
    OperationRef(F&& f) : object_(&f), call_([](void* o) { (*static_cast<std::remove_reference_t<F>*>(o))(); })
    {
    }
    void operator()() const { call_(object_); }

private:
    void* object_;
    void (*call_)(void*);
};

// Runs op as one operation on dravel (nullptr: no drawing to take back).
// False when it was refused (no memory to take the state) or taken back.
bool RunDrawingOperation(Dravel* dravel, RedoList redo, OperationRef op);
// The same for the work of the idle step (buttons, script players, a drag
// that begins): nothing is said, since the idle step tells of low memory
// once by itself, and work that cannot take its state waits for the next step.
bool RunIdleOperation(Dravel* dravel, OperationRef op);

} // namespace vistrel
