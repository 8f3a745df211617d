// The collision phase as the room grows at the busy room's density (a tenth of the instances move 2
// pixels a step): the cost of one phase per moving instance at each count, and its ratio to the first
// count's, which should stay near 1. BENCH_N lists the counts (default 1000,10000,100000); BENCH_STEPS
// the timed steps of each. Under callgrind, --toggle-collect='*TimedPhase*' counts the timed phases alone
// (the settling phases before them search the whole room, so counting every phase hides the steady one).
#include "instance_scene.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace bench_scene;

std::vector<int32_t> Counts() {
    const char* list = std::getenv("BENCH_N");
    std::stringstream stream(list && *list ? list : "1000,10000,100000");
    std::vector<int32_t> counts;
    for (std::string item; std::getline(stream, item, ',');)
        if (const int32_t count = std::atoi(item.c_str()); count >= 10) counts.push_back(count);
    return counts;
}

int32_t Steps() {
    const char* steps = std::getenv("BENCH_STEPS");
    const int32_t count = steps ? std::atoi(steps) : 0;
    return count > 0 ? count : 60;
}

// One timed phase, kept out of line so that a profiler can count it apart from the settling phases.
[[gnu::noinline]] void TimedPhase() {
    HandleCollision();
}

// The median time of one phase, in microseconds, after the touching pairs have settled.
double MedianPhase(int32_t count, int32_t steps) {
    Scene scene(true, SceneAtDensity(count));
    for (int32_t i = 0; i < 10; ++i) {
        scene.Move();
        HandleCollision();
    }
    std::vector<double> times;
    for (int32_t i = 0; i < steps; ++i) {
        scene.Move();
        const auto start = std::chrono::steady_clock::now();
        TimedPhase();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main() {
    const int32_t steps = Steps();
    double first = 0;
    for (const int32_t count : Counts()) {
        const double phase = MedianPhase(count, steps);
        const double perMover = phase / SceneAtDensity(count).moving;
        if (first == 0) first = perMover;
        std::printf("N=%d phase_us=%.1f us_per_mover=%.3f ratio_to_first=%.2f\n", count, phase, perMover,
                    perMover / first);
    }
    return 0;
}
