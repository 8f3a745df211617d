#include "host/gpu/SceneFences.h"

#include <cstdint>

namespace host::gpu {
namespace {

// More scenes than the driver keeps in flight: past this the oldest is waited for.
constexpr size_t MOST_HELD = 256;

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
    if (held.size() > MOST_HELD) glClientWaitSync(held[1].asked, 0, UINT64_MAX);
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
