// The collision phase as the room grows at the busy room's density (a tenth of the instances move 2
// pixels a step): the cost of one phase per moving instance at each count, and its ratio to the first
// count's. Beside each count the same room goes through Box2D's broad phase, the usual dynamic tree of
// the field, as the peer whose growth the phase's is held against (both grow as the room outgrows the
// caches). BENCH_N lists the counts (default 1000,10000,100000); BENCH_STEPS the timed steps of each.
// Under callgrind, --toggle-collect='*TimedPhase*' counts the timed phases alone (the settling phases
// before them search the whole room, so counting every phase hides the steady one).
#include "instance_scene.h"

#include <box2d/b2_broad_phase.h>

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

// A body of the peer: its box and proxy, then the rest of an object as large as an instance, so that its
// bodies lie over the heap as the instances do.
struct PeerBody {
    b2AABB box;
    int32_t proxy = 0;
    int32_t meetings = 0;
    unsigned char restOfObject[sizeof(CInstance)];
};

// Reads both bodies of each pair the broad phase reports and counts those whose boxes overlap, as the
// phase reads both instances of a pair.
struct PeerPairs {
    int64_t meetings = 0;
    void AddPair(void* a, void* b) {
        auto* first = static_cast<PeerBody*>(a);
        auto* second = static_cast<PeerBody*>(b);
        if (!b2TestOverlap(first->box, second->box)) return;
        ++first->meetings;
        ++second->meetings;
        ++meetings;
    }
};

// The same room (the scene's positions, sprite size and movers) in Box2D's broad phase.
class PeerScene {
  public:
    explicit PeerScene(const SceneSize& size) : size_(size) {
        std::mt19937 random(7);
        for (int32_t i = 0; i < size.count; ++i) {
            const float x = static_cast<float>(random() % static_cast<uint32_t>(size.width));
            const float y = static_cast<float>(random() % static_cast<uint32_t>(size.height));
            auto* body = new PeerBody();
            body->box = BoxAt(x, y);
            body->proxy = broadPhase_.CreateProxy(body->box, body);
            bodies_.push_back(body);
        }
    }
    ~PeerScene() {
        for (PeerBody* body : bodies_)
            delete body;
    }
    PeerScene(const PeerScene&) = delete;
    PeerScene& operator=(const PeerScene&) = delete;

    // The scene's motion (2 pixels right, wrapping) and the broad phase's step: the moved proxies
    // re-placed in the tree, then searched for pairs.
    void Step(PeerPairs& pairs) {
        const size_t stride = static_cast<size_t>(size_.count / size_.moving);
        for (int32_t i = 0; i < size_.moving; ++i) {
            PeerBody* body = bodies_[static_cast<size_t>(i) * stride];
            const float centre = body->box.lowerBound.x + Half;
            const bool wraps = centre + 2 >= static_cast<float>(size_.width);
            const float x = wraps ? 0 : centre + 2;
            const b2AABB box = BoxAt(x, body->box.lowerBound.y + Half);
            // A wrap is a jump, as Box2D's own teleport moves a body: no displacement to look ahead by.
            broadPhase_.MoveProxy(body->proxy, box, b2Vec2(wraps ? 0 : 2, 0));
            body->box = box;
        }
        broadPhase_.UpdatePairs(&pairs);
    }

  private:
    static constexpr float Half = 16;
    static b2AABB BoxAt(float x, float y) {
        b2AABB box;
        box.lowerBound.Set(x - Half, y - Half);
        box.upperBound.Set(x + Half, y + Half);
        return box;
    }
    SceneSize size_;
    b2BroadPhase broadPhase_;
    std::vector<PeerBody*> bodies_;
};

[[gnu::noinline]] void TimedPeerStep(PeerScene& scene, PeerPairs& pairs) {
    scene.Step(pairs);
}

double MedianPeerStep(int32_t count, int32_t steps) {
    PeerScene scene(SceneAtDensity(count));
    PeerPairs pairs;
    for (int32_t i = 0; i < 10; ++i)
        scene.Step(pairs);
    std::vector<double> times;
    for (int32_t i = 0; i < steps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        TimedPeerStep(scene, pairs);
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main() {
    const int32_t steps = Steps();
    double first = 0, peerFirst = 0;
    for (const int32_t count : Counts()) {
        const int32_t moving = SceneAtDensity(count).moving;
        const double phase = MedianPhase(count, steps);
        const double perMover = phase / moving;
        const double peerPerMover = MedianPeerStep(count, steps) / moving;
        if (first == 0) first = perMover;
        if (peerFirst == 0) peerFirst = peerPerMover;
        std::printf("N=%d phase_us=%.1f us_per_mover=%.3f ratio_to_first=%.2f box2d_us_per_mover=%.3f "
                    "box2d_ratio_to_first=%.2f\n",
                    count, phase, perMover, perMover / first, peerPerMover, peerPerMover / peerFirst);
    }
    return 0;
}
