/*
 * Gives StepRoutines its accessor, GetStepRoutines, through the service table macro.
 */
#include "scripts/step_routines.h"

namespace vistrel {

VISTREL_SERVICE_TABLE(StepRoutines, GetStepRoutines)

} // namespace vistrel
