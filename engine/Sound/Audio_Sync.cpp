// Sync groups: compressed or streamed sounds decoded block by block and mixed into one 16-bit stream
// on a source of the group's own, every track kept at the group's position (each wrapping at its own
// length). One player per group; tests run its cycle by hand.
#include "Platform/Mutex.h"
#include "Platform/Thread.h"
#include "Base/Console.h"
#include "Base/CommandLine.h"
#include "Sound/Audio_Debug.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Main.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_Sync.h"
#include "Sound/AudioState.h"
#include "Sound/QQOpenAL/AL.h"
#include "Support/Support_Various.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace QQOpenAL;

namespace {

// Size of one mixed block in bytes: 8192 samples of 16 bits, which is 8192 mono frames or 4096
// stereo frames. At 44100 Hz a stereo block lasts about 93 ms.
constexpr uint32_t kBlockBytes = 16384;
// The table grows by this many empty slots at a time. A group's id is its index here, so slots
// must not be moved or compacted.
constexpr int32_t kGroupGrowth = 8;
// Tracks whose gain stays below this are not decoded at all; MixTracks seeks them back into step
// once they can be heard again.
constexpr float kAudible = 0.01f;

// Owns the groups. A destroyed group leaves a null slot behind, which the next created group may
// take over together with its id.
std::vector<std::unique_ptr<OggSyncThread>> g_groups;
// One past the highest slot handed out so far. Destroying a group does not lower it;
// SyncGroups_Free sets it back to 0.
int32_t g_usedSlots = 0;
int32_t g_debugGroup = 0;

// Gives null for a negative id, an id past the table and a slot whose group is gone, so callers
// need just the one check.
OggSyncThread* Group(int32_t id) {
    if (id < 0 || size_t(id) >= g_groups.size()) return nullptr;
    return g_groups[size_t(id)].get();
}

struct SyncThread : CThread {
    OggSyncThread* group = nullptr;
};

// Runs the player until Cycle returns false. Each round is padded to 16 units after the division
// by 1000: a cycle that took 5 sleeps for 11, and one that took 16 or more is followed at once by
// the next.
uint32_t SyncThreadProc(CThread* thread) {
    OggSyncThread* group = static_cast<SyncThread*>(thread)->group;
    for (;;) {
        const int64_t start = Timing_Time();
        if (!group->Cycle()) return 0;
        const int64_t spent = (Timing_Time() - start) / 1000;
        if (spent < 16) Thread_Sleep(static_cast<uint32_t>(16 - spent));
    }
}

} // namespace

// Creates all track slots up front, so the vector keeps its size while the player and the main
// thread both use it. Source and buffers come later, in Start.
OggSyncThread::OggSyncThread(int32_t id, bool loop, int32_t capacity) : id_(id), loop_(loop) {
    lock_ = Mutex_Init("OggMutex");
    for (int32_t i = 0; i < capacity; ++i)
        tracks_.push_back(std::make_unique<SOggChannel>());
    // Two blocks of bytes divided by two bytes per sample: 16384 samples, of which each half holds
    // 8192.
    mix_.assign(size_t{kBlockBytes} * 2 / 2, 0);
}

// The mutex must go last, because StopThread locks it and the player may still be using it until
// it has ended.
OggSyncThread::~OggSyncThread() {
    StopThread();
    Mutex_Destroy(lock_);
}

bool OggSyncThread::Start(bool withThread) {
    alGenSources(1, &source_);
    // The source stays silent until Cycle has queued the first two blocks, started it and raised
    // the gain to 1.
    alSourcef(source_, AL_GAIN, 0.0f);
    alSourcei(source_, AL_DISTANCE_MODEL, 0);
    alSourcei(source_, AL_SOURCE_NON_SPATIAL, 1);
    alGenBuffers(2, buffers_);
    if (!withThread) return true;
    SyncThread* thread = new SyncThread;
    // Must be set before Thread_Start, since the new thread reads it as its first step.
    thread->group = this;
    thread_ = thread;
    if (!Thread_Start(thread_, SyncThreadProc, 0, 0)) {
        DebugConsole->Output("Error %d creating ogg thread\n", thread_->lastError);
        delete thread;
        thread_ = nullptr;
    }
    return true;
}

// Ends the player before anything it uses is freed. A second call finds no thread and source 0, so
// it frees nothing twice.
void OggSyncThread::StopThread() {
    {
        // The lock covers just the flag. Holding it through the wait below would hang, because the
        // player needs the same lock in Cycle to see the request.
        MutexGuard guard(lock_);
        exitRequest_ = true;
    }
    if (thread_) {
        Thread_WaitForEnd(thread_);
        delete thread_;
        thread_ = nullptr;
    } else if (source_ != 0) {
        Cycle(); // the exit request ends the player and lets its buffers go
    }
    // Comes after the player has ended, so its last messages are printed as well.
    PrintMessages();
    if (source_ != 0) {
        // Takes the buffers off the source first, as OpenAL refuses to delete a buffer that is
        // still attached to one.
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
        alDeleteBuffers(2, buffers_);
        source_ = 0;
    }
}

// Collects text from the player for PrintMessages to write out later. A message is cut to 255
// characters and the collection to 2047, so with 2000 characters waiting 47 more fit and the rest
// is dropped. It takes the lock itself, so it is called without holding it.
void OggSyncThread::Message(const std::string& text) {
    if (text.empty()) return;
    MutexGuard guard(lock_);
    const size_t room = 2047 > messages_.size() ? 2047 - messages_.size() : 0;
    messages_ += text.substr(0, std::min<size_t>(room, 255));
}

void OggSyncThread::PrintMessages() {
    std::string text;
    {
        MutexGuard guard(lock_);
        // Swapping empties the collection under the lock and leaves the slower console output
        // outside it, where it cannot hold up the player.
        text.swap(messages_);
    }
    if (!text.empty()) DebugConsole->Output("(%d): %s", id_, text.c_str());
}

// Hands out slots in order and does not take them back, so the capacity limits how many sounds a
// group accepts over its whole life. The player counts its tracks when it starts, so a sound added
// during playback joins at the next start.
int32_t OggSyncThread::AddSound(CAudioSound* sound) {
    MutexGuard guard(lock_);
    const int32_t slot = added_;
    if (slot >= static_cast<int32_t>(tracks_.size())) {
        DebugConsole->Output("Too many sounds added to sync group, not adding this one.\n");
        return slot;
    }
    ++added_;
    SOggChannel& track = *tracks_[size_t(slot)];
    // The player does not use this field for decoding; Cycle copies it to the track's sound under
    // the same lock.
    track.pendingSound = sound;
    track.startSeconds = 0.0f;
    track.active = true;
    track.playMask = 1;
    track.buffersDone = 0;
    return slot;
}

// Raises flags that the next Cycle acts on, so nothing has changed on the source when this
// returns. Equal requests made between two cycles merge into one, and Cycle handles start before
// stop, then pause and resume, whatever order they were asked in.
void OggSyncThread::Ask(Request request) {
    MutexGuard guard(lock_);
    switch (request) {
    case Request::Start:
        // A group without sounds ignores the start. Cycle relies on this when it reads the format
        // from slot 0.
        if (added_ == 0) return;
        // Set here and not by the player, so Playing answers true right after the request.
        playing_ = startRequest_ = true;
        return;
    case Request::Stop:
        playing_ = false;
        stopRequest_ = true;
        return;
    case Request::Pause:
        pauseRequest_ = true;
        return;
    case Request::Resume:
        resumeRequest_ = true;
        return;
    }
}

// Reports what was asked for, not the state of the source: a paused group still counts as playing.
bool OggSyncThread::Playing() {
    MutexGuard guard(lock_);
    return playing_;
}

// Set by Cycle when a track cannot be opened. SyncGroups_Tick polls it and frees the group.
bool OggSyncThread::Failed() {
    MutexGuard guard(lock_);
    return failed_;
}

// Adds the source's sample offset to the player's frame count and divides by the rate of the first
// track: 22050 plus 66150 frames at 44100 Hz give 2.0 seconds. The sum is not wrapped at the
// track's length, so a looping group's value keeps growing.
float OggSyncThread::TrackPosition() {
    float offset = 0.0f;
    alGetSourcef(source_, AL_SAMPLE_OFFSET, &offset);
    CAudioSound* sound = nullptr;
    int64_t played = 0;
    {
        MutexGuard guard(lock_);
        sound = tracks_.empty() ? nullptr : tracks_[0]->sound;
    }
    played = played_;
    int32_t rate = 44100;
    if (sound) {
        // The rate may not be known yet, so it is looked up here; if it is still missing
        // afterwards, 44100 is used.
        if (sound->sampleRate < 1) OggAudio.GetSoundInfo(sound);
        rate = sound->sampleRate > 0 ? sound->sampleRate : 44100;
    }
    return static_cast<float>((double(offset) + double(played)) / rate);
}

void OggSyncThread::ClearTracks() {
    MutexGuard guard(lock_);
    for (auto& track : tracks_) {
        track->Close();
        track->state = 0;
        track->buffersDone = 0;
        track->active = false;
    }
}

// Stopping comes first because OpenAL gives back processed buffers only, and a stop marks the
// whole queue as processed. The two buffers stay allocated for the next start.
void OggSyncThread::UnqueueAll() {
    alSourceStop(source_);
    int32_t queued = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    for (int32_t i = 0; i < queued; ++i) {
        uint32_t name = 0;
        alSourceUnqueueBuffers(source_, 1, &name);
    }
}

// Start of one half of the mix: half 0 begins at sample 0, half 1 at sample 8192.
int16_t* OggSyncThread::Half(int32_t half) {
    return mix_.data() + size_t(half) * (kBlockBytes / 2);
}

// Adds the track's decoded half to the current mix half, sliding from the gain the last block
// ended on to the present one so that a change does not click. With gains 0 and 1 and 8192
// samples, sample 4096 is scaled by 0.5.
void OggSyncThread::MixInto(SOggChannel& track, uint32_t bytes) {
    const float g0 = track.previousGain;
    const float g1 = track.sound ? track.sound->gain : 0.0f;
    const auto* samples = reinterpret_cast<const int16_t*>(track.block + track.currentHalf * kBlockBytes);
    int16_t* mix = Half(currentHalf_);
    const uint32_t n = bytes / 2;
    const auto add = [&](uint32_t i, float g) {
        // Summed in 32 bits, because 30000 plus 10000 would wrap in 16; the clamp turns it into
        // 32767. It runs after each track, so the next track adds to the limited value.
        const int32_t sum = static_cast<int32_t>(g * float(samples[i]) + float(mix[i]));
        mix[i] = static_cast<int16_t>(std::clamp(sum, -32767, 32767));
    };
    // A steady gain (the usual case) needs no ramp.
    if (g0 == g1) {
        for (uint32_t i = 0; i < n; ++i)
            add(i, g0);
    } else {
        for (uint32_t i = 0; i < n; ++i)
            add(i, g0 + (g1 - g0) * float(i) / float(n));
    }
    // The next ramp starts where this one ended, and the next block uses the track's other half.
    track.previousGain = g1;
    track.currentHalf ^= 1;
}

// A false result means the track had no data for this block; both callers then close the track.
// Any message from the decoder is passed on in either case, and empty text is dropped by Message.
bool OggSyncThread::DecodeTrack(SOggChannel& track) {
    std::string message;
    const uint32_t bytes = track.DecodeHalf(loop_, message);
    Message(message);
    if (bytes == 0) return false;
    MixInto(track, bytes);
    return true;
}

void OggSyncThread::CloseTrack(SOggChannel& track) {
    track.Close();
    MutexGuard guard(lock_);
    track.state = 0;
    track.buffersDone = 0;
    // MixTracks passes over inactive tracks, so a closed one costs nothing in later blocks.
    track.active = false;
}

// Opens each track that has a sound and mixes its first block into the current half. Tracks too
// quiet to hear are opened but not decoded. It gives up at the first file that fails; the tracks
// already open are closed by the cycle that sees the failure.
bool OggSyncThread::OpenTracks() {
    for (int32_t i = 0; i < trackCount_; ++i) {
        SOggChannel& track = *tracks_[size_t(i)];
        if (!track.sound) continue;
        // Equal start and end gains make the first block play without a ramp.
        track.previousGain = track.sound->gain;
        std::string ignored;
        if (!track.Open(ignored)) {
            Message("failed to open stream file!");
            return false;
        }
        track.state = 2;
        track.buffersDone = 0;
        track.totalFrames = track.PcmTotal();
        if (track.sound->gain >= kAudible && !DecodeTrack(track)) CloseTrack(track);
    }
    return true;
}

// Mixes one block starting at position_, so the caller must have moved position_ to the start of
// that block and cleared the current half.
void OggSyncThread::MixTracks() {
    for (int32_t i = 0; i < trackCount_; ++i) {
        SOggChannel& track = *tracks_[size_t(i)];
        if (!track.active || track.state == 0 || !track.sound) continue;
        // Both gains have to be low. A track that has just been muted still gets one block, in
        // which its ramp runs down.
        if (track.previousGain < kAudible && track.sound->gain < kAudible) continue;
        ++track.buffersDone;
        // Each track wraps at its own length: at group position 250000 a track of 100000 frames
        // belongs at frame 50000. An unknown length gives 0 and avoids dividing by zero.
        const int64_t expected = track.totalFrames > 0 ? position_.load() % track.totalFrames : 0;
        // A track already in step is read on without a seek; one that was silent for some blocks
        // or has passed its end is moved into place.
        if (track.PcmTell() != expected) track.PcmSeek(expected);
        if (!DecodeTrack(track)) track.state = 3;
        if (track.state == 3) CloseTrack(track);
    }
}

// Fills the buffer and flips to the other half; putting the buffer on the source is left to the
// caller. A whole block is passed on even if the tracks gave less, which is why the half is zeroed
// before mixing.
void OggSyncThread::FillAndQueue(uint32_t buffer) {
    alBufferData(buffer, format_, Half(currentHalf_), int32_t(kBlockBytes), rate_);
    currentHalf_ ^= 1;
}

// The lock is held just long enough to take the requests, so callers on the main thread do not
// wait while tracks are decoded.
bool OggSyncThread::Cycle() {
    bool start = false, stop = false, pause = false, resume = false, exit = false, failed = false;
    {
        MutexGuard guard(lock_);
        // Swapping with false reads and clears a request in one step. The exit and failure flags
        // are copied instead, as they stay in force for good.
        std::swap(start, startRequest_);
        std::swap(stop, stopRequest_);
        std::swap(pause, pauseRequest_);
        std::swap(resume, resumeRequest_);
        exit = exitRequest_;
        failed = failed_;
        for (auto& track : tracks_)
            if (track->pendingSound) track->sound = track->pendingSound;
    }
    if (exit || failed) {
        UnqueueAll();
        ClearTracks();
        return false;
    }
    // Read once for the whole round; the steps below test this value and not the source again.
    int32_t state = AL_INITIAL;
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    if (start) {
        if (state == AL_PLAYING) {
            Message("OggSyncThread already playing, ignoring new play request\n");
            return true;
        }
        std::fill(mix_.begin(), mix_.end(), 0);
        position_ = 0;
        trackCount_ = 0;
        // Counts up to the last slot with a sound, so slots without one may lie in between; the
        // loops over tracks skip them.
        for (int32_t i = 0; i < static_cast<int32_t>(tracks_.size()); ++i)
            if (tracks_[size_t(i)]->pendingSound) trackCount_ = i + 1;
        currentHalf_ = 0;
        if (!OpenTracks()) {
            MutexGuard guard(lock_);
            // This round still returns true. The next one sees the flag, closes the tracks and
            // ends the player.
            failed_ = true;
            return true;
        }
        // The first track sets the format for the whole group, because MixInto adds sample to
        // sample without converting rate or channels.
        const SOggChannel& first = *tracks_[0];
        const int32_t channels = first.channelCount > 0 ? first.channelCount : 1;
        format_ = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        rate_ = first.rate > 0 ? first.rate : 44100;
        framesPerBlock_ = kBlockBytes / (2 * uint32_t(channels));
        // OpenTracks has already mixed the first block. Moving position_ on before MixTracks makes
        // the second block start one block in, at frame 4096 for stereo.
        FillAndQueue(buffers_[0]);
        position_ += framesPerBlock_;
        played_ = position_.load();
        std::fill(Half(currentHalf_), Half(currentHalf_) + kBlockBytes / 2, int16_t{0});
        MixTracks();
        FillAndQueue(buffers_[1]);
        position_ += framesPerBlock_;
        // Both blocks are queued before playing, which gives the player about 186 ms of stereo
        // sound at 44100 Hz before it has to refill.
        alSourceQueueBuffers(source_, 2, buffers_);
        played_ = position_.load();
        alSourcePlay(source_);
        alSourcef(source_, AL_GAIN, 1.0f);
        currentHalf_ = 0;
        // The state was read before the source was started, so it is brought up to date for the
        // steps below.
        state = AL_PLAYING;
    }
    if (stop) {
        UnqueueAll();
        // With no tracks the refill below is skipped, even though the state read earlier may still
        // say playing.
        trackCount_ = 0;
    }
    // The source has run out of blocks before they were refilled. A stop request does not look
    // like this, since it sets the track count to 0.
    const bool restart = trackCount_ > 0 && state == AL_STOPPED;
    if (restart || (state == AL_PLAYING && trackCount_ > 0)) {
        int32_t processed = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
        for (int32_t i = 0; i < processed; ++i) {
            uint32_t buffer = 0;
            alSourceUnqueueBuffers(source_, 1, &buffer);
            played_ = position_.load() + framesPerBlock_;
            // MixInto adds to what is there, so the sound of an earlier block would be heard again
            // without this.
            std::fill(Half(currentHalf_), Half(currentHalf_) + kBlockBytes / 2, int16_t{0});
            MixTracks();
            FillAndQueue(buffer);
            // Moved on after mixing, because MixTracks needs the start of this block and not its
            // end.
            position_ = played_.load();
            alSourceQueueBuffers(source_, 1, &buffer);
        }
        if (restart && processed > 0) {
            alSourcePlay(source_);
            ++restarts_;
        }
    }
    // Both tests use the state from the top of the round, so of a pause and a resume taken
    // together just the one that fits that state acts.
    if (pause && state == AL_PLAYING) alSourcePause(source_);
    if (resume && state == AL_PAUSED) alSourcePlay(source_);
    return true;
}

// ---- The debug view ----

namespace {

std::string Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Longer results are cut to 511 characters; vsnprintf ends the text within the buffer.
std::string Printed(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Finds the name by comparing pointers, as names and sounds share their index. A sound outside
// that table shows as undefined.
const char* SoundName(const CAudioSound* sound) {
    for (size_t i = 0; sound && i < Audio.sounds.size(); ++i)
        if (Audio.sounds[i].get() == sound) return Audio.names[i].c_str();
    return sound ? "<undefined>" : "NULL";
}

uint32_t TrackColour(const CAudioSound* sound, int32_t sourceState) {
    switch (sourceState) {
    case AL_INITIAL:
        return 0xff00ffff;
    case AL_PAUSED:
        return 0xffff0000;
    case AL_STOPPED:
        return 0xffff00ff;
    default:
        return sound && sound->gain > kAudible ? 0xff00ff00 : 0xff0000ff;
    }
}

} // namespace

// Holds the group's lock while it reads the tracks, so the player cannot change them underneath.
void OggSyncThread::DrawDebug(AudioDebugCanvas& canvas, int32_t usedSlots) {
    constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;
    MutexGuard guard(lock_);
    const float line = canvas.LineHeight();
    const CAudioSound* first = tracks_.empty() ? nullptr : tracks_[0]->sound;
    const int32_t channels = first && first->channels > 0 ? first->channels : 1;
    canvas.Text(
        10, 100, kBlack, kWhite,
        Printed("Audio Sync Count %d Debug %d, %d channels, %d fails", usedSlots, id_, added_, restarts_));
    float y = 100 + 2 * line;
    int32_t queued = 0, state = AL_INITIAL;
    float offset = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(source_, AL_SOURCE_STATE, &state);
    alGetSourcef(source_, AL_SAMPLE_OFFSET, &offset);
    for (int32_t i = 0; i < queued; ++i) {
        canvas.Rect(10 + 105.0f * float(i), y, 100, line, kWhite);
        // Turns the offset in frames into bytes and scales a block to 100 units: 2048 stereo
        // frames are 8192 bytes, so the marker stands at 50.
        if (i == 0)
            canvas.Rect(10 + offset * 100 * 2 * float(channels) / float(kBlockBytes), y, 1, line, 0xff0000ff);
    }
    canvas.Text(10, y, kBlack, kWhite, Printed("%d buffers queued", queued));
    y += 2 * line;
    const bool sounding = state == AL_PLAYING || state == AL_PAUSED || state == AL_STOPPED;
    for (int32_t slot = 0; slot < added_; ++slot) {
        const SOggChannel& track = *tracks_[size_t(slot)];
        // Before the player has run a cycle the sound is still in the pending field, so new tracks
        // are listed too.
        const CAudioSound* sound = track.sound ? track.sound : track.pendingSound;
        const long long total = track.totalFrames;
        canvas.Text(10, y, kBlack, TrackColour(sound, state),
                    Printed("Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", slot,
                            SoundName(sound), sounding ? total : 0LL, sound ? sound->channels : 1,
                            sound && sound->sampleRate > 0 ? sound->sampleRate : 44100, total,
                            total > 0 ? static_cast<long long>(position_.load() % total) : 0LL));
        y += line;
    }
}

void Audio_DrawSyncGroupDebug(AudioDebugCanvas& canvas) {
    if (g_debugGroup == -1) return;
    if (OggSyncThread* group = Group(g_debugGroup))
        group->DrawDebug(canvas, g_usedSlots);
    else
        canvas.Text(10, 100, 0xFF000000, 0xFFFFFFFF, Printed("Audio Sync Count %d", g_usedSlots));
}

// ---- The group table and the audio system's workers ----

void SyncGroups_Tick() {
    // Freeing a failed group waits for its player to end and leaves its id open for a new group.
    for (size_t i = 0; i < g_groups.size(); ++i) {
        if (!g_groups[i]) continue;
        g_groups[i]->PrintMessages();
        if (g_groups[i]->Failed()) g_groups[i].reset();
    }
}

// Meant for groups that were started without a thread; with one, two threads would run the same
// player at once.
void SyncGroups_CycleAll() {
    for (auto& group : g_groups)
        if (group) group->Cycle();
}

void SyncGroups_Free() {
    g_groups.clear();
    g_usedSlots = 0;
}

OggSyncThread* SyncGroups_Get(int32_t id) {
    return Group(id);
}

int32_t Audio_CreateSyncGroup(bool loop) {
    // Without an active audio system there are no players to make one from.
    if (!Audio_Working()) return -1;
    size_t slot = 0;
    // Takes the first empty slot, so the id of a destroyed group comes back into use.
    while (slot < g_groups.size() && g_groups[slot])
        ++slot;
    if (slot == g_groups.size()) g_groups.resize(g_groups.size() + kGroupGrowth);
    // Each group gets an equal share of the decoding channels: 128 channels and 4 players would
    // give 32 tracks. The lower limit of 1 avoids dividing by zero.
    const int32_t capacity = OggAudio.ChannelTotal() / std::max(1, OggAudio.PlayerCount());
    auto group = std::make_unique<OggSyncThread>(static_cast<int32_t>(slot), loop, capacity);
    group->Start(!OggAudio.Threadless());
    g_groups[slot] = std::move(group);
    g_usedSlots = std::max(g_usedSlots, static_cast<int32_t>(slot) + 1);
    Audio_CheckALError("Audio_CreateSyncGroup");
    return static_cast<int32_t>(slot);
}

void Audio_DestroySyncGroup(int32_t group) {
    if (Audio_Working() && Group(group)) g_groups[size_t(group)].reset();
}

// Returns -1 when the sound is refused, 0 when there is no such group, and otherwise the slot from
// AddSound, which equals the capacity if the group is full.
int32_t Audio_PlayInSyncGroup(int32_t groupId, int32_t soundId) {
    if (!Audio_Working()) return -1;
    CAudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        DebugConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!sound->IsCompressed()) {
        DebugConsole->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!AudioGroups.IsLoaded(sound->audioGroup)) {
        DebugConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetName(soundId), sound->audioGroup);
        return -1;
    }
    // Done before the sound is handed over, because the player opens the file later on its own
    // thread.
    Ogg_ResolvePath(sound);
    OggSyncThread* group = Group(groupId);
    return group ? group->AddSound(sound) : 0;
}

void Audio_StartSyncGroup(int32_t group) {
    if (Audio_Working() && Group(group)) Group(group)->Ask(OggSyncThread::Request::Start);
}

void Audio_StopSyncGroup(int32_t group) {
    if (Audio_Working() && Group(group)) Group(group)->Ask(OggSyncThread::Request::Stop);
}

void Audio_PauseSyncGroup(int32_t group) {
    if (Audio_Working() && Group(group)) Group(group)->Ask(OggSyncThread::Request::Pause);
}

void Audio_ResumeSyncGroup(int32_t group) {
    if (Audio_Working() && Group(group)) Group(group)->Ask(OggSyncThread::Request::Resume);
}

// A negative result marks a missing group, since 0 is a valid position.
float Audio_GetSyncGroupTrackPos(int32_t group) {
    OggSyncThread* found = Audio_Working() ? Group(group) : nullptr;
    return found ? found->TrackPosition() : -1.0f;
}

bool Audio_IsSyncGroupPlaying(int32_t group) {
    OggSyncThread* found = Audio_Working() ? Group(group) : nullptr;
    return found && found->Playing();
}

void Audio_SetSyncGroupDebug(int32_t group) {
    // Sets the whole flag word and not a single bit of it, so -1 clears it entirely.
    CommandLine.debugOverlayFlags = group != -1 ? 32 : 0;
    g_debugGroup = group;
}

int32_t SyncGroups_DebugGroup() {
    return g_debugGroup;
}

int32_t SyncGroups_UsedSlots() {
    return g_usedSlots;
}
