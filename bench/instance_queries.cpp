// instance_place among the 2,000 instances of the busy room, through the spatial index and by the list
// walk: each figure is one query from a random trial position (the caller stands there and goes back,
// so its own index entry moves twice). The index should be at least 5 times faster; both must give the
// same answers, which the second run checks against the first.
#include "instance_scene.h"
#include "Run/Run_Command_Query.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace bench_scene;

constexpr int32_t TrialCount = 1024;

struct Trial {
    float x, y;
};

std::vector<Trial> Trials() {
    std::mt19937 random(28);
    std::vector<Trial> trials;
    for (int32_t i = 0; i < TrialCount; ++i)
        trials.push_back(
            {static_cast<float>(random() % RoomWidth), static_cast<float>(random() % RoomHeight)});
    return trials;
}

// For each trial the ids of every instance met, sorted, and whether the single answer is one of them
// (noone exactly when there are none): which instance comes first differs between the two walks.
using Answers = std::vector<std::vector<int32_t>>;
Answers FirstAnswers;

bool Answer(CInstance* caller, const Trial& trial, std::vector<int32_t>& ids) {
    InstanceHits hits;
    Command_InstancePlace(caller, trial.x, trial.y, TARGET_ALL, &hits);
    for (const CInstance* hit : hits)
        ids.push_back(hit->id);
    std::sort(ids.begin(), ids.end());
    const CInstance* single = Command_InstancePlace(caller, trial.x, trial.y, TARGET_ALL, nullptr);
    if (!single) return ids.empty();
    return std::binary_search(ids.begin(), ids.end(), single->id);
}

bool AnswerAll(CInstance* caller, const std::vector<Trial>& trials, Answers& answers) {
    bool consistent = true;
    for (const Trial& trial : trials) {
        answers.emplace_back();
        consistent = Answer(caller, trial, answers.back()) && consistent;
    }
    return consistent;
}

void InstancePlace(benchmark::State& state, bool spatialIndex) {
    Scene scene(spatialIndex);
    CInstance* caller = scene.At(0);
    const std::vector<Trial> trials = Trials();
    Answers answers;
    if (!AnswerAll(caller, trials, answers)) state.SkipWithError("a single answer is not among the hits");
    if (FirstAnswers.empty())
        FirstAnswers = answers;
    else if (FirstAnswers != answers)
        state.SkipWithError("the index and the list walk answer differently");
    size_t next = 0;
    for (auto _ : state) {
        const Trial& trial = trials[next++ % trials.size()];
        benchmark::DoNotOptimize(Command_InstancePlace(caller, trial.x, trial.y, TARGET_ALL, nullptr));
    }
}

void InstancePlaceThroughTheIndex(benchmark::State& state) {
    InstancePlace(state, true);
}
void InstancePlaceByTheListWalk(benchmark::State& state) {
    InstancePlace(state, false);
}
BENCHMARK(InstancePlaceThroughTheIndex)->Unit(benchmark::kMicrosecond);
BENCHMARK(InstancePlaceByTheListWalk)->Unit(benchmark::kMicrosecond);

} // namespace
