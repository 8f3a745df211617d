#pragma once
// How much longer one piece of work takes than another in the same process. Each is timed at its
// quickest of a few runs, so a busy machine slows both alike: the ratio holds where a bound in seconds
// would not. For claims about growth (linear, not quadratic; a long walk ends as soon as a short one).

#include <algorithm>
#include <chrono>

template <typename Work> double QuickestSeconds(int runs, Work&& work) {
    double quickest = 1e300;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        quickest = std::min(quickest,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return quickest;
}

// The larger work's time over the smaller's; a clock too coarse to see the smaller counts it as 1 µs.
template <typename Larger, typename Smaller> double TimeRatio(int runs, Larger&& larger, Smaller&& smaller) {
    const double small = std::max(QuickestSeconds(runs, smaller), 1e-6);
    return QuickestSeconds(runs, larger) / small;
}
