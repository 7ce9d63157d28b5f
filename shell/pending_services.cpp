#include "shell/pending_services.h"

namespace vistrel {

// Services that no layer provides yet, each with the feature that will
// provide it. Whoever builds the feature installs the service at start-up
// and takes its line out; the start-up test fails for a service that is
// neither provided nor listed here, and for a line whose service is
// provided or gone.
const std::vector<PendingService>& PendingServices()
{
    static const std::vector<PendingService> pending = {
    };
    return pending;
}

} // namespace vistrel
