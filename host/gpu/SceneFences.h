#pragma once
// Keeps the software rasteriser's threads from writing into a scene's fence after it was freed.
//
// llvmpipe's threaded rasteriser (as in Mesa 22) takes a scene's fence for done once its count is full,
// without its lock, and then frees it while the thread that signalled it last may still be inside the
// signal: that thread then writes into a freed block of the heap. It happens to the scenes the driver
// recycles itself, most often when scenes end in quick succession (each change of the framebuffer's
// attachments ends one). A fence is freed safely once a later scene was seen done, since every thread
// signals a scene only after all of them have passed the end of the one before. So each scene the device
// ends is ended here by two sync objects on its fence: one is asked whether the scene is done (asking
// drops that one's hold on the fence as soon as it is), the other keeps the fence alive until a later
// scene is seen done. A rasteriser without threads needs none of this.

#include "host/gpu/GlHeaders.h"

#include <deque>

namespace host::gpu {

class SceneFences {
  public:
    // Whether scenes are ended through kept fences; off, EndScene does nothing.
    void Keep(bool on) { kept = on; }
    // Ends the driver's scene under way: called before what would end it anyway (a change of the
    // framebuffer's attachments, a read, an upload, a flush) and after a blit, which ends its own. Waits
    // for an older scene when too many are in flight.
    void EndScene();
    // Once every scene is done (after glFinish): lets go of every fence.
    void ReleaseAll();

  private:
    struct Held {
        GLsync asked = nullptr; // let go of by the driver once seen done
        GLsync keeper = nullptr;
    };
    void ReleaseFencesBeforeLastDone();

    std::deque<Held> held;
    bool kept = false;
};

} // namespace host::gpu
