#pragma once
// The profiler switched on and inside a frame for a test, and its marker tree read back along paths of
// marker keys from the root.

#include "Base/Profiler.h"

#include <cstdint>
#include <initializer_list>

constexpr uint32_t ProfileKey(int32_t category, int32_t id) {
    return uint32_t(category) << 28 | uint32_t(id);
}
constexpr uint32_t EngineMarkerKey(int32_t id) {
    return ProfileKey(PROFILE_ENGINE, id);
}

class ProfiledFrame {
  public:
    ProfiledFrame() {
        Profiler.Init(nullptr, 0);
        Profiler.SetEnabled(true);
        Profiler.FrameBegin();
    }
    ~ProfiledFrame() { Profiler.Shutdown(); }
    ProfiledFrame(const ProfiledFrame&) = delete;
    ProfiledFrame& operator=(const ProfiledFrame&) = delete;

    // The node reached from the root along the keys; null when there is none.
    static const ProfileNode* Node(std::initializer_list<uint32_t> path) {
        int32_t node = 0;
        for (uint32_t key : path) {
            int32_t child = Profiler.nodes[size_t(node)].firstChild;
            while (child >= 0 && Profiler.nodes[size_t(child)].key != key)
                child = Profiler.nodes[size_t(child)].nextSibling;
            if (child < 0) return nullptr;
            node = child;
        }
        return &Profiler.nodes[size_t(node)];
    }
    // The completed calls of the node along the keys; -1 when there is none.
    static int64_t Calls(std::initializer_list<uint32_t> path) {
        const ProfileNode* node = Node(path);
        return node ? int64_t(node->calls) : -1;
    }
    // The microseconds spent inside the node along the keys; -1 when there is none.
    static int64_t Time(std::initializer_list<uint32_t> path) {
        const ProfileNode* node = Node(path);
        return node ? int64_t(node->time) : -1;
    }
};
