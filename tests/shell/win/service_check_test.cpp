// The program as it starts: every service of every table is provided, or
// stands on the one list of services whose features are not built yet.
#include <gmock/gmock.h>

#include <set>
#include <string>
#include <utility>

#include "frame_test_support.h"
#include "geometry/drag_engine.h"
#include "model/render_hooks.h"
#include "commands/tools_palette.h"
#include "render/draw_object.h"
#include "shell/pending_services.h"

namespace vistrel {
namespace {

using testing_frame::RealFrameTest;
using ::testing::Contains;
using ::testing::IsEmpty;

class ServiceCheckTest : public RealFrameTest {};

TEST_F(ServiceCheckTest, every_service_is_provided_or_pending)
{
    Start();
    const ServiceCheck check = CheckServices();
    EXPECT_THAT(check.unprovided, IsEmpty()) << "neither provided nor on the pending list";
    EXPECT_THAT(check.providedPending, IsEmpty()) << "provided, so no longer pending";
    EXPECT_THAT(check.unknownPending, IsEmpty()) << "pending entries that name no service";
}

TEST_F(ServiceCheckTest, a_service_left_empty_or_provided_while_pending_is_found)
{
    Start();
    RenderHooks& render = GetRenderHooks();
    const auto drawObject = render.drawObject;
    render.drawObject = nullptr;
    // A list that still waits for a provided service and names one that does not exist.
    const std::vector<PendingService> pending = {
        {"ToolsPaletteHooks", "hasToolScript", "A feature to come"},
        {"NoSuchHooks", "nothing", "A feature to come"},
    };
    const ServiceCheck check = CheckServices(pending);
    render.drawObject = drawObject;
    EXPECT_THAT(check.unprovided, Contains("RenderHooks.drawObject"));
    EXPECT_THAT(check.providedPending, Contains("ToolsPaletteHooks.hasToolScript"));
    EXPECT_THAT(check.unknownPending, Contains("NoSuchHooks.nothing"));
    // The program's own list holds neither.
    const ServiceCheck real = CheckServices();
    EXPECT_THAT(real.providedPending, IsEmpty());
    EXPECT_THAT(real.unknownPending, IsEmpty());
}

// The features whose services are still to come. A feature leaves this list
// when it is built, and with it every pending entry that names it.
const std::set<std::string> kFeaturesNotBuilt = {};

TEST(PendingServices, every_entry_names_a_feature_not_yet_built)
{
    for (const PendingService& p : PendingServices())
        EXPECT_TRUE(kFeaturesNotBuilt.count(p.feature)) << p.table << "." << p.name << ": " << p.feature;
}

TEST(PendingServices, each_entry_names_its_feature_once)
{
    std::set<std::pair<std::string, std::string>> seen;
    for (const PendingService& p : PendingServices()) {
        EXPECT_NE(std::string(p.feature), "") << p.table << "." << p.name;
        EXPECT_TRUE(seen.emplace(p.table, p.name).second) << p.table << "." << p.name << " listed twice";
    }
}

} // namespace
} // namespace vistrel
