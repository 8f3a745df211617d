// How many threads the software rasteriser is given: from the cores the process may use, unless the
// user chose.
#include "host/gpu/GlContext.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The process's CPU affinity and LP_NUM_THREADS as they were, put back at the end of each test.
class RasteriserThreadsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
        if (const char* value = std::getenv("LP_NUM_THREADS")) userValue = value;
    }
    void TearDown() override {
        sched_setaffinity(0, sizeof allowed, &allowed);
        if (userValue) setenv("LP_NUM_THREADS", userValue->c_str(), 1);
        else unsetenv("LP_NUM_THREADS");
    }
    // Runs on the first `cores` of the cores allowed; false when there are fewer.
    bool RunOn(int cores) {
        cpu_set_t chosen;
        CPU_ZERO(&chosen);
        int taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &chosen);
                ++taken;
            }
        return taken == cores && sched_setaffinity(0, sizeof chosen, &chosen) == 0;
    }
    static std::string Chosen() {
        const char* value = std::getenv("LP_NUM_THREADS");
        return value ? value : "(unset)";
    }

    cpu_set_t allowed{};
    std::optional<std::string> userValue;
};

TEST_F(RasteriserThreadsTest, DrawingThreadsFollowTheCoresAllowed) {
    // On one core the drawing is done in the game's own thread; up to four, a thread a core; past four,
    // the game's thread keeps a core.
    const struct {
        int cores;
        const char* threads;
    } cases[] = {{1, "0"}, {2, "2"}, {4, "4"}, {5, "4"}, {8, "7"}};
    for (const auto& c : cases) {
        if (!RunOn(c.cores)) continue;
        unsetenv("LP_NUM_THREADS");
        host::gpu::ChooseRasteriserThreads();
        EXPECT_EQ(Chosen(), c.threads) << c.cores << " cores";
    }
}

TEST_F(RasteriserThreadsTest, TheUsersCountWins) {
    ASSERT_TRUE(RunOn(1));
    for (const char* count : {"0", "7"}) {
        setenv("LP_NUM_THREADS", count, 1);
        host::gpu::ChooseRasteriserThreads();
        EXPECT_EQ(Chosen(), count);
    }
}

} // namespace
