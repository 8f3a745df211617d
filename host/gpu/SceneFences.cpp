#include "host/gpu/SceneFences.h"

#include <cstdint>

namespace host::gpu {
namespace {

// The most scenes left in flight; past this the oldest is waited for. The driver makes a new scene
// whenever all it has are busy and keeps each one, with its bins and a hold on every texture it drew from,
// until it takes that scene again: scenes let run far ahead kept 35 to 70 MB more at the courses' peaks,
// and the pages of a course left behind. A thread binning far ahead also takes the cores from the
// drawing threads, which wait for each other at every scene's end (frames of 20 to 90 ms on 2 cores).
constexpr size_t MOST_IN_FLIGHT = 4;

bool SeenDone(GLsync sync) {
    GLint status = GL_UNSIGNALED;
    glGetSynciv(sync, GL_SYNC_STATUS, 1, nullptr, &status);
    return status == GL_SIGNALED;
}

} // namespace

void SceneFences::EndScene() {
    if (!kept) return;
    // The first sync flushes the scene; the second finds nothing new to flush and takes the same fence.
    Held scene;
    scene.asked = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    scene.keeper = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    held.push_back(scene);
    if (held.size() > MOST_IN_FLIGHT) glClientWaitSync(held[1].asked, 0, UINT64_MAX);
    ReleaseFencesBeforeLastDone();
}

void SceneFences::ReleaseFencesBeforeLastDone() {
    // Scenes are done in the order they ended.
    size_t lastDone = 0;
    while (lastDone + 1 < held.size() && SeenDone(held[lastDone + 1].asked))
        ++lastDone;
    for (; lastDone > 0; --lastDone) {
        glDeleteSync(held.front().asked);
        glDeleteSync(held.front().keeper);
        held.pop_front();
    }
}

void SceneFences::ReleaseAll() {
    for (const Held& scene : held) {
        glDeleteSync(scene.asked);
        glDeleteSync(scene.keeper);
    }
    held.clear();
}

} // namespace host::gpu
