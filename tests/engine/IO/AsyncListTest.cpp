// The async request list: posted map events go out in posting order in the async phase, with their map
// as async_load, and are gone afterwards.
#include "Base/LoadSaveFOpen.h"
#include "Support/Support_Data_Structures.h"
#include "Variable/Variable_Instance.h"
#include "IO/LoadSaveFOpen_Async.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int32_t, int32_t>> g_Raised; // subtype, async_load while raised

TEST(AsyncList, PostedMapsGoOutInOrderAndAreDestroyedAfterTheirEvent) {
    Async_ClearList();
    const int32_t first = AsyncRequestIdCounter;
    const int32_t maps[3] = {CreateDsMap(1, "n", 1.0, static_cast<const char*>(nullptr)),
                             CreateDsMap(1, "n", 2.0, static_cast<const char*>(nullptr)),
                             CreateDsMap(1, "n", 3.0, static_cast<const char*>(nullptr))};
    EXPECT_EQ(Async_PostMapEvent(maps[0], 75)->id, first);
    EXPECT_EQ(Async_PostMapEvent(maps[1], 70)->id, first + 1);
    Async_PostMapEvent(maps[2], 12); // below the async subtypes: no event, the map still goes
    g_Raised.clear();
    Async_HandleList([](int32_t subtype) { g_Raised.push_back({subtype, AsyncLoadMap}); });
    ASSERT_EQ(g_Raised.size(), 2u);
    EXPECT_EQ(g_Raised[0], std::make_pair(75, maps[0]));
    EXPECT_EQ(g_Raised[1], std::make_pair(70, maps[1]));
    EXPECT_EQ(AsyncLoadMap, -1);
    for (int32_t map : maps)
        EXPECT_EQ(DS_GetMap(map), nullptr) << map;
    EXPECT_EQ(AsyncRequestList, nullptr);
    EXPECT_EQ(Async_PostMapEvent(-1, 75)->id, first + 3) << "ids keep rising";
    Async_ClearList();
}

} // namespace
