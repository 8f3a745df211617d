/*
 * Decodes an MP3 file with mpg123 and streams it through one OpenAL source from a small set of
 * reused buffers. Play fills and queues them; Cycle takes back those that have sounded, refills
 * them and stops the player once the decoder and the source have both run out. The list queued
 * mirrors the source's queue in the same order, with the frame each buffer starts at. Position
 * depends on it, so both must change together.
 */
#include "Sound/Mp3Player.h"

#include "Sound/QQOpenAL/AL.h"

#include <algorithm>
#include <cstdio>
#include <mpg123.h>

using namespace QQOpenAL;

namespace {

// One buffer: about a tenth of a second of 44.1 kHz stereo. The source holds six of them.
constexpr size_t kBufferBytes = 16384;

bool LibraryReady() {
    // Runs once, at the first call; a failure is remembered too and not tried again.
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

std::string Reason(mpg123_handle* handle, int code) {
    const char* text = handle ? mpg123_strerror(handle) : mpg123_plain_strerror(code);
    // Falls back to the general text for the code when the handle has none.
    return text && *text ? text : mpg123_plain_strerror(code);
}

} // namespace

// Owns the handle, so each early return in Open releases it as well.
struct CMp3Player::Decoder {
    mpg123_handle* handle = nullptr;
    ~Decoder() {
        if (!handle) return;
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

std::unique_ptr<CMp3Player> CMp3Player::Open(const std::string& path, std::string& error) {
    if (!LibraryReady()) {
        error = "The MP3 decoder could not start.";
        return nullptr;
    }
    auto decoder = std::make_unique<Decoder>();
    int code = MPG123_OK;
    decoder->handle = mpg123_new(nullptr, &code);
    if (!decoder->handle) {
        error = Reason(nullptr, code);
        return nullptr;
    }
    mpg123_handle* handle = decoder->handle;
    // 16-bit samples at the file's own rate, mono or stereo; no messages of the library's own.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clears the accepted formats first; the loop then allows each rate in 16 bits alone, which is
    // what Fill hands to OpenAL.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(handle, path.c_str()) != MPG123_OK) {
        error = "The file could not be opened: " + Reason(handle, MPG123_ERR);
        return nullptr;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    // Opening does not prove the content. Asking for the format makes the decoder look for the
    // first frame, so a file of another kind fails here.
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        (channels != 1 && channels != 2)) {
        error = "The file is not an MP3 file: " + Reason(handle, MPG123_ERR);
        return nullptr;
    }
    std::unique_ptr<CMp3Player> player(new CMp3Player());
    player->decoder = std::move(decoder);
    player->rate = static_cast<int32_t>(rate);
    player->channels = channels;
    // Made after every check has passed, so a refused file leaves no source or buffers behind.
    alGenSources(1, &player->source);
    alGenBuffers(kBuffers, player->buffers);
    player->storage.resize(size_t(kBuffers) * kBufferBytes);
    // Repeating is done by rewinding the decoder in Fill. A looping source would replay its queue
    // and not hand buffers back.
    alSourcei(player->source, AL_LOOPING, 0);
    return player;
}

CMp3Player::~CMp3Player() {
    // Stopping marks all queued buffers as processed, so they can be unqueued; buffers still
    // attached to a source cannot be deleted.
    alSourceStop(source);
    UnqueueAll();
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    alDeleteBuffers(kBuffers, buffers);
}

// Returns the bytes decoded, or 0 at the end or on an error; failure tells the two apart. It adds
// to queued but not to the source, which the caller must do next.
uint32_t CMp3Player::Fill(uint32_t buffer, std::string& failure) {
    size_t slot = 0;
    while (slot < kBuffers && buffers[slot] != buffer)
        ++slot;
    if (slot == kBuffers) return 0;
    // Each buffer has its own block in storage, found by its place in buffers.
    unsigned char* block = storage.data() + slot * kBufferBytes;
    size_t filled = 0, sinceStart = 0;
    bool rewound = false;
    // Taken before reading, since the decoder moves on: this is the frame the buffer starts with.
    const int64_t firstFrame = mpg123_tell(decoder->handle);
    while (filled < kBufferBytes) {
        size_t done = 0;
        const int code = mpg123_read(decoder->handle, block + filled, kBufferBytes - filled, &done);
        filled += done;
        sinceStart += done;
        if (code == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int newChannels = 0, encoding = 0;
            mpg123_getformat(decoder->handle, &newRate, &newChannels, &encoding);
            // The decoder may also announce a format that is the same as before, which is no
            // reason to stop.
            if (newRate != rate || newChannels != channels) {
                failure = "The file changes its sample format part way.";
                return 0;
            }
            continue;
        }
        if (code == MPG123_OK) continue;
        if (code == MPG123_DONE) {
            // A file that gives nothing even from its start holds no sound: it is not repeated.
            if (!repeat || (rewound && sinceStart == 0)) break;
            // The block is then filled up from the start, so the repeat has no gap: after 10000
            // final bytes, 6384 more fit.
            mpg123_seek(decoder->handle, 0, SEEK_SET);
            rewound = true;
            sinceStart = 0;
            continue;
        }
        failure = "The file is damaged: " + Reason(decoder->handle, code);
        return 0;
    }
    const size_t frameBytes = size_t(channels) * 2;
    // OpenAL takes whole frames: 4 bytes in stereo, 2 in mono.
    filled -= filled % frameBytes;
    if (filled == 0) return 0;
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, block, int32_t(filled), rate);
    queued.push_back({buffer, firstFrame < 0 ? 0 : firstFrame});
    return uint32_t(filled);
}

void CMp3Player::TakeFinished(uint32_t* names, int32_t& count) {
    int32_t processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    count = 0;
    for (int32_t i = 0; i < processed && count < kBuffers; ++i) {
        uint32_t name = 0;
        alSourceUnqueueBuffers(source, 1, &name);
        // The source returns buffers in the order they were queued, so the front entry is the
        // matching one.
        if (!queued.empty()) queued.pop_front();
        names[count++] = name;
    }
}

void CMp3Player::UnqueueAll() {
    int32_t count = 0;
    // Counts all queued buffers, not just the processed ones, so a source that has played must be
    // stopped first.
    alGetSourcei(source, AL_BUFFERS_QUEUED, &count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t name = 0;
        alSourceUnqueueBuffers(source, 1, &name);
    }
    queued.clear();
}

bool CMp3Player::Play(bool loop, std::string& error) {
    // Set before the early returns, so a play during playback still changes whether the file
    // repeats.
    repeat = loop;
    if (playing && !paused) return true;
    if (paused) {
        Resume();
        return true;
    }
    alSourceStop(source);
    UnqueueAll();
    ended = false;
    int32_t count = 0;
    for (uint32_t buffer : buffers) {
        if (Fill(buffer, error) == 0) break;
        ++count;
    }
    // The error text must come in empty, as any text counts as a failure here. One bad buffer
    // calls off the whole start.
    if (!error.empty()) {
        UnqueueAll();
        return false;
    }
    if (count == 0) return true; // nothing left to play: the file stays stopped at its end
    uint32_t names[kBuffers];
    // Taken from queued, so the source gets the same order as the list.
    for (int32_t i = 0; i < count; ++i)
        names[i] = queued[size_t(i)].buffer;
    alSourceQueueBuffers(source, count, names);
    alSourcePlay(source);
    playing = true;
    paused = false;
    return true;
}

void CMp3Player::Pause() {
    if (!playing || paused) return;
    alSourcePause(source);
    paused = true;
}

void CMp3Player::Resume() {
    if (!playing || !paused) return;
    alSourcePlay(source);
    paused = false;
}

void CMp3Player::Stop() {
    alSourceStop(source);
    UnqueueAll();
    playing = paused = false;
}

void CMp3Player::SeekToStart() {
    // Read before Stop clears both flags. A paused file ends up stopped at its start.
    const bool wasPlaying = playing && !paused;
    Stop();
    mpg123_seek(decoder->handle, 0, SEEK_SET);
    std::string error;
    if (wasPlaying) Play(repeat, error);
}

void CMp3Player::SetVolume(int32_t level) {
    const int32_t clamped = level < 0 ? 0 : level > 1000 ? 1000 : level;
    // Level 250 gives a gain of 0.25.
    alSourcef(source, AL_GAIN, float(clamped) / 1000.0f);
}

const char* CMp3Player::Mode() const {
    if (!playing) return "stopped";
    return paused ? "paused" : "playing";
}

int64_t CMp3Player::PositionMilliseconds() const {
    if (rate <= 0) return 0;
    if (queued.empty()) return std::max<int64_t>(0, mpg123_tell(decoder->handle)) * 1000 / rate;
    int32_t offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    // The offset counts from the front buffer of the queue: frame 44100 plus offset 22050 at 44100
    // Hz is 1500 ms.
    return (queued.front().firstFrame + offset) * 1000 / rate;
}

void CMp3Player::Cycle(std::string& failure) {
    if (!playing) return;
    uint32_t finished[kBuffers];
    int32_t count = 0;
    TakeFinished(finished, count);
    // Once the decoder has ended, returned buffers stay empty while the queued rest plays out.
    for (int32_t i = 0; i < count && !ended; ++i) {
        if (Fill(finished[i], failure) == 0) {
            ended = true;
            break;
        }
        alSourceQueueBuffers(source, 1, &finished[i]);
    }
    // A failure stops at once, also dropping good buffers that were still waiting.
    if (!failure.empty()) {
        Stop();
        return;
    }
    int32_t state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // While the source still sounds, the end waits, so the last buffers are heard in full.
    if (state != AL_STOPPED || paused) return;
    if (ended || queued.empty()) {
        Stop();
        return;
    }
    alSourcePlay(source); // ran dry before the decoder did
}
