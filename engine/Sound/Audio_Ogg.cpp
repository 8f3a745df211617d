/*
 * Decodes Ogg Vorbis sounds and plays them through OpenAL, block by block on player threads or
 * whole into one buffer. A voice index modulo the player count picks the player, and the quotient
 * picks its channel. Game calls leave a command in the channel under the player's lock; the
 * player's Cycle collects it, then starts, seeks, stops or refills the channel. When a channel
 * ends it turns inactive, and COggAudio::Tick on the game's side releases its voice and prints the
 * messages the player gathered.
 */
#include "Sound/Audio_Ogg.h"

#include "Value/ValueConversion.h"
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"
#include "Base/Console.h"
#include "Sound/Audio_Main.h"
#include "Sound/QQOpenAL/AL.h"
#include "Support/Support_Various.h"

#include <vorbis/vorbisfile.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

using namespace QQOpenAL;

COggAudio OggAudio;

namespace {

// Bytes per decoded block; a channel has two. One holds 4096 stereo frames of 16 bits, about 93 ms
// at 44100 Hz, so a player that wakes every 16 ms or so can refill in time.
constexpr uint32_t kHalfBytes = 16384;
constexpr int64_t kLargestDecode = int64_t{1} << 31;

const uint8_t* MemoryData(const SOggChannel* channel) {
    return channel->sound ? channel->sound->compressedData : nullptr;
}
uint64_t MemorySize(const SOggChannel* channel) {
    return channel->sound ? channel->sound->compressedLength : 0;
}

// Reads like fread but returns bytes, which match the item count for the item size of 1 that
// vorbisfile asks with. Near the end it gives what is left, 100 of 4096 for example, and then 0,
// which vorbisfile takes as the end.
size_t OggMem_Read(void* out, size_t size, size_t count, void* source) {
    SOggChannel* channel = static_cast<SOggChannel*>(source);
    const uint64_t total = MemorySize(channel);
    const uint64_t left = channel->memoryPosition < total ? total - channel->memoryPosition : 0;
    uint64_t wanted = uint64_t{size} * count;
    if (size != 0 && wanted / size != count) wanted = left;
    const uint64_t bytes = wanted < left ? wanted : left;
    if (bytes > 0) std::memcpy(out, MemoryData(channel) + channel->memoryPosition, bytes);
    channel->memoryPosition += bytes;
    return static_cast<size_t>(bytes);
}

// Positions are 64-bit and clamped to the image: a seek never leaves it.
int OggMem_Seek(void* source, ogg_int64_t offset, int whence) {
    SOggChannel* channel = static_cast<SOggChannel*>(source);
    const int64_t size = static_cast<int64_t>(MemorySize(channel));
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(channel->memoryPosition);
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return -1;
    int64_t target = base;
    // base is never negative, so only a forward offset can overflow, and it counts as past the
    // end. A refused seek still moves: 120 in an image of 100 bytes leaves the position at 100 and
    // returns -1.
    const bool overflow = __builtin_add_overflow(base, offset, &target);
    if (overflow || target < 0 || target > size) {
        channel->memoryPosition = static_cast<uint64_t>(overflow || target > size ? size : 0);
        return -1;
    }
    channel->memoryPosition = static_cast<uint64_t>(target);
    return 0;
}

int OggMem_Close(void*) {
    return 0;
}

long OggMem_Tell(void* source) {
    return static_cast<long>(static_cast<SOggChannel*>(source)->memoryPosition);
}

// With a seek callback vorbisfile treats the image as seekable, which ov_pcm_total and the time
// seeks need.
const ov_callbacks kMemoryCallbacks = {OggMem_Read, OggMem_Seek, OggMem_Close, OggMem_Tell};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

int32_t BufferFormat(int32_t channels) {
    return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
}

// A path already found is kept until Prepare clears it. A missing file leaves it empty, so a later
// call looks again.
void ResolveBundlePath(CAudioSound* sound, bool reportMissing) {
    if (!sound->streamed || !sound->resolvedPath.empty()) return;
    char path[1024] = "";
    LoadSave_GetBundleFileName(path, sizeof path, sound->fileName.c_str());
    if (LoadSave_BundleFileExists(sound->fileName.c_str()))
        sound->resolvedPath = path;
    else if (reportMissing)
        DebugConsole->Output("can't find file for %s at %s\n", sound->fileName.c_str(), path);
}

uint32_t ThreadProc(CThread* thread);

struct PlayerThread : CThread {
    OggStreamThread* player = nullptr;
};

// Aims at one cycle per 16 ms, work included: after 5 ms of work it sleeps 11, after 20 it goes
// straight on. Cycle returning false ends the thread.
uint32_t ThreadProc(CThread* thread) {
    OggStreamThread* player = static_cast<PlayerThread*>(thread)->player;
    for (;;) {
        const int64_t start = Timing_Time();
        if (!player->Cycle()) return 0;
        const int64_t spent = (Timing_Time() - start) / 1000;
        if (spent < 16) Thread_Sleep(static_cast<uint32_t>(16 - spent));
    }
}

} // namespace

// ---- SOggChannel ----

struct SOggChannel::Decoder {
    OggVorbis_File file{};
};

SOggChannel::SOggChannel() = default;
SOggChannel::~SOggChannel() {
    Close();
}

// Opens the sound's file or its bytes in memory and sets rate and channelCount. On false there is
// no decoder, and message says why unless no sound was set.
bool SOggChannel::Open(std::string& message) {
    Close();
    if (!sound) return false;
    auto opened = std::make_unique<Decoder>();
    if (sound->streamed) {
        FILE* file = std::fopen(sound->resolvedPath.c_str(), "rb");
        if (!file) {
            message = Format("Could not open Ogg file %s\n", sound->resolvedPath.c_str());
            return false;
        }
        if (const int error = ov_open(file, &opened->file, nullptr, 0)) {
            // vorbisfile takes over the file only when ov_open succeeds, and ov_clear then closes
            // it; after a failure closing is still up to this code.
            std::fclose(file);
            message = Format("ov_open error %d\n", error);
            return false;
        }
    } else {
        memoryPosition = 0;
        // The decoder keeps this pointer as its data source, so the channel must not move while
        // open; players hold their channels by unique_ptr.
        if (const int error = ov_open_callbacks(this, &opened->file, nullptr, 0, kMemoryCallbacks)) {
            message = Format("ov_open_callbacks error %d\n", error);
            return false;
        }
    }
    const vorbis_info* info = ov_info(&opened->file, -1);
    if (!info || info->channels < 1 || info->channels > 2) {
        message = Format("Ogg stream of %s has %d channels; only mono and stereo play\n",
                         sound->fileName.c_str(), info ? info->channels : 0);
        ov_clear(&opened->file);
        return false;
    }
    rate = static_cast<int32_t>(info->rate);
    channelCount = info->channels;
    decoder = std::move(opened);
    return true;
}

void SOggChannel::Close() {
    if (decoder) ov_clear(&decoder->file);
    decoder.reset();
}

// State 0 is idle, 1 plays once, 2 loops, and 3 means the decoder has ended while queued blocks
// still play. Stopping the source first marks its whole queue as processed, without which AL would
// not unqueue it. The buffer names stay for the next start.
void SOggChannel::Stop() {
    if (state == 0) return;
    alSourceStop(source);
    int32_t queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (int32_t i = 0; i < queued; ++i) {
        uint32_t name = 0;
        alSourceUnqueueBuffers(source, 1, &name);
    }
    Close();
    state = 0;
    buffersDone = 0;
}

// Returns the bytes put into buffer, 0 when the decoder failed or has no more. Blocks alternate
// between offsets 0 and 16384, so filling one buffer does not overwrite the block given to the
// previous one.
uint32_t SOggChannel::FillBuffer(uint32_t buffer, bool loop, std::string& message) {
    if (!decoder) return 0;
    const uint32_t filled = DecodeHalf(loop, message);
    if (filled > 0)
        alBufferData(buffer, BufferFormat(channelCount), block + currentHalf * kHalfBytes,
                     static_cast<int32_t>(filled), rate);
    currentHalf ^= 1;
    return filled;
}

// ov_read often returns less than asked, so it is called until the block is full. A looping sound
// with 10000 bytes left gives those, rewinds, and adds 6384 from its start.
uint32_t SOggChannel::DecodeHalf(bool loop, std::string& message) {
    if (!decoder) return 0;
    char* half = reinterpret_cast<char*>(block + currentHalf * kHalfBytes);
    uint32_t filled = 0;
    int32_t emptyRewinds = 0;
    while (filled < kHalfBytes) {
        int bitstream = 0;
        const long count = ov_read(&decoder->file, half + filled, static_cast<int>(kHalfBytes - filled), 0, 2,
                                   1, &bitstream);
        if (count < 0) {
            // Gives up what the block already held; the 0 makes the caller treat the sound as
            // ended.
            message += Format("ov_read error: %ld\n", count);
            return 0;
        }
        if (count > 0) {
            filled += static_cast<uint32_t>(count);
            // Cleared after each gain, so a very short loop can rewind many times in one block:
            // 3000 bytes fit five times and a part.
            emptyRewinds = 0;
            continue;
        }
        // A looping stream rewinds inside the block, so its blocks stay full; one that gives nothing
        // even after a rewind ends instead of spinning.
        if (!loop || emptyRewinds > 0) break;
        if (const int error = ov_raw_seek(&decoder->file, 0)) {
            message += Format("ov_raw_seek error %d\n", error);
            break;
        }
        ++emptyRewinds;
    }
    return filled;
}

int64_t SOggChannel::PcmTell() {
    return decoder ? ov_pcm_tell(&decoder->file) : 0;
}

void SOggChannel::PcmSeek(int64_t frame) {
    if (decoder) ov_pcm_seek(&decoder->file, frame);
}

int64_t SOggChannel::PcmTotal() {
    return decoder ? ov_pcm_total(&decoder->file, -1) : 0;
}

// ---- OggStreamThread ----

OggStreamThread::OggStreamThread(int32_t number, int32_t playerCount, int32_t channelCount)
    : number_(number), playerCount_(playerCount), channelCount_(channelCount) {
    lock_ = Mutex_Init("OggMutex");
}

OggStreamThread::~OggStreamThread() {
    StopThread();
    Mutex_Destroy(lock_);
}

// Does nothing when already started. Refuses when the last channel's voice lies outside the
// sources: player 3 of 4 with 8 channels reaches 3 + 7 * 4 = 31 and so needs 32. Without a thread,
// the player moves on only when something calls Cycle.
bool OggStreamThread::Start(const std::vector<uint32_t>& sources, bool withThread) {
    if (started_) return true;
    const int64_t lastVoice = number_ + int64_t{channelCount_ - 1} * playerCount_;
    if (channelCount_ < 1 || lastVoice >= static_cast<int64_t>(sources.size())) return false;
    channels_.clear();
    for (int32_t k = 0; k < channelCount_; ++k) {
        auto channel = std::make_unique<SOggChannel>();
        channel->voiceIndex = number_ + k * playerCount_;
        channel->source = sources[size_t(channel->voiceIndex)];
        alGenBuffers(2, channel->buffers);
        channel->buffersCreated = true;
        channels_.push_back(std::move(channel));
    }
    // Ready before the thread exists, as its first Cycle reads both. A player stopped earlier
    // still has stopRequest_ set and would end at once.
    commands_.assign(channels_.size(), 0);
    stopRequest_ = false;
    started_ = true;
    if (!withThread) return true;
    PlayerThread* thread = new PlayerThread;
    thread->player = this;
    thread_ = thread;
    if (!Thread_Start(thread_, ThreadProc, 0, 2)) {
        DebugConsole->Output("Error %d creating ogg thread\n", thread_->lastError);
        delete thread;
        thread_ = nullptr;
        started_ = false;
        return false;
    }
    return true;
}

// Holds up to 2047 characters until PrintMessages takes them: with 2040 held, only 7 more fit. It
// takes the lock itself, so callers have released theirs.
void OggStreamThread::Message(const std::string& text) {
    if (text.empty()) return;
    MutexGuard guard(lock_);
    const size_t room = 2047 > messages_.size() ? 2047 - messages_.size() : 0;
    messages_ += text.substr(0, room);
}

void OggStreamThread::PrintMessages() {
    std::string text;
    {
        MutexGuard guard(lock_);
        text.swap(messages_);
    }
    if (!text.empty()) DebugConsole->Output("(%d): %s", number_, text.c_str());
}

// Commands are copied out under the lock and carried out after it, so game calls do not wait for
// decoding. Bit 1 starts, 2 loops, 16 gives a position, and the value 8 stops.
bool OggStreamThread::Cycle() {
    bool stop = false;
    {
        MutexGuard guard(lock_);
        stop = stopRequest_;
        for (size_t k = 0; k < channels_.size(); ++k) {
            SOggChannel& channel = *channels_[k];
            commands_[k] = channel.command;
            // The playing side gets the new sound only here, together with its command, so Play
            // cannot swap it in the middle of decoding. 1.5 seconds become 1500 ms.
            if (channel.command != 0 && channel.command != 8) {
                channel.sound = channel.pendingSound;
                channel.startMilliseconds = TruncateToInt32(channel.startSeconds * 1000.0f);
            }
            channel.command = 0;
        }
    }
    if (stop) {
        MutexGuard guard(lock_);
        for (auto& channel : channels_) {
            channel->Stop();
            channel->active = false;
        }
        return false;
    }
    for (size_t k = 0; k < channels_.size(); ++k) {
        SOggChannel& channel = *channels_[k];
        const uint8_t c = commands_[k];
        if (c == 0 && channel.state == 0) continue;
        // Stopping the old sound takes both buffers off the source, so a new start can fill them.
        if (((c & 1) || c == 8) && channel.state != 0) channel.Stop();
        if (c == 8) {
            MutexGuard guard(lock_);
            channel.active = false;
        }
        // A command of 19 is 1 + 2 + 16: start, loop, from the given position. 16 without 1 moves
        // a sound that already plays.
        if (c & 1)
            StartChannel(channel, (c & 2) != 0, (c & 16) ? channel.startMilliseconds : 0);
        else if (c & 16)
            SeekChannel(channel);
        if (channel.state != 0) RefillChannel(channel, channel.state == 2);
    }
    return true;
}

// Stop returns early on state 0, so Close is called as well. Clearing active lets COggAudio::Tick
// release the voice.
void OggStreamThread::EndChannel(SOggChannel& channel) {
    channel.Stop();
    channel.Close();
    MutexGuard guard(lock_);
    channel.active = false;
}

// Used for a start and a seek. When even the first block is empty the channel is ended, which
// callers see by state 0. A sound of 10000 bytes that does not loop fills the first block only and
// queues one buffer.
void OggStreamThread::QueueFirstBuffers(SOggChannel& channel, bool loop) {
    std::string message;
    channel.currentHalf = 0;
    const uint32_t first = channel.FillBuffer(channel.buffers[0], loop, message);
    if (first == 0) {
        Message(message);
        EndChannel(channel);
        return;
    }
    const uint32_t second = channel.FillBuffer(channel.buffers[1], loop, message);
    Message(message);
    alSourceQueueBuffers(channel.source, second > 0 ? 2 : 1, channel.buffers);
}

void OggStreamThread::StartChannel(SOggChannel& channel, bool loop, int32_t startMilliseconds) {
    std::string message;
    if (!channel.Open(message)) {
        Message(message);
        MutexGuard guard(lock_);
        channel.active = false;
        return;
    }
    channel.state = loop ? 2 : 1;
    channel.buffersDone = 0;
    alSourcei(channel.source, AL_BUFFER, 0);
    if (const uint32_t e = alGetError()) Message(Format("AL Error %x detaching buffer", e));
    // AL looping would keep queued buffers from counting as processed, so nothing would be
    // refilled; DecodeHalf does the looping instead.
    alSourcei(channel.source, AL_LOOPING, 0);
    if (const uint32_t e = alGetError()) Message(Format("AL Error %x set looping to false", e));
    if (startMilliseconds > 0) ov_time_seek(&channel.decoder->file, startMilliseconds / 1000.0);
    QueueFirstBuffers(channel, loop);
    if (channel.state == 0) return;
    alSetPlayMask(channel.playMask);
    alSourcePlay(channel.source);
}

// Blocks already queued belong to the old position, so the queue is emptied and filled again. The
// source's state is noted first, as stopping loses it.
void OggStreamThread::SeekChannel(SOggChannel& channel) {
    if (channel.state == 0 || !channel.decoder) return;
    int32_t sourceState = 0;
    alGetSourcei(channel.source, AL_SOURCE_STATE, &sourceState);
    alSourceStop(channel.source);
    int32_t queued = 0;
    alGetSourcei(channel.source, AL_BUFFERS_QUEUED, &queued);
    for (int32_t i = 0; i < queued; ++i) {
        uint32_t name = 0;
        alSourceUnqueueBuffers(channel.source, 1, &name);
    }
    channel.buffersDone = 0;
    ov_time_seek(&channel.decoder->file, channel.startMilliseconds / 1000.0);
    QueueFirstBuffers(channel, channel.state == 2);
    if (channel.state == 0) return;
    alSourcePlay(channel.source);
    alSourcef(channel.source, AL_SAMPLE_OFFSET, 0.0f);
    // A source can be paused only while playing, so one that was paused is played and at once
    // paused again.
    if (sourceState == AL_PAUSED) alSourcePause(channel.source);
}

// Puts each played block back with new data. When the decoder has no more, the state turns 3, the
// remaining blocks play out, and the channel ends once the source stops. A paused source does not
// count as stopped, so its channel stays.
void OggStreamThread::RefillChannel(SOggChannel& channel, bool loop) {
    int32_t processed = 0;
    alGetSourcei(channel.source, AL_BUFFERS_PROCESSED, &processed);
    std::string message;
    for (int32_t i = 0; i < processed; ++i) {
        uint32_t name = 0;
        alSourceUnqueueBuffers(channel.source, 1, &name);
        ++channel.buffersDone;
        if (channel.state == 3) continue;
        if (channel.FillBuffer(name, loop, message) > 0)
            alSourceQueueBuffers(channel.source, 1, &name);
        else
            channel.state = 3;
    }
    Message(message);
    int32_t sourceState = 0;
    alGetSourcei(channel.source, AL_SOURCE_STATE, &sourceState);
    if (sourceState != AL_STOPPED) return;
    if (channel.state == 3)
        EndChannel(channel);
    else
        alSourcePlay(channel.source); // ran dry before the decoder did
}

// Without a thread, a single Cycle here sees stopRequest_ and stops the channels. Either way the
// buffers are deleted only after that, as AL does not delete queued ones. A second call returns at
// once.
void OggStreamThread::StopThread() {
    if (!started_) return;
    {
        MutexGuard guard(lock_);
        stopRequest_ = true;
    }
    if (thread_) {
        Thread_WaitForEnd(thread_);
        delete static_cast<PlayerThread*>(thread_);
        thread_ = nullptr;
    } else {
        Cycle();
    }
    for (auto& channel : channels_)
        if (channel->buffersCreated) alDeleteBuffers(2, channel->buffers);
    channels_.clear();
    commands_.clear();
    started_ = false;
}

// Leaves the request for the next Cycle and replaces a waiting one. active is set right here,
// since Tick would otherwise release the voice before the player gets to it.
void OggStreamThread::Play(int32_t index, CAudioSound* sound, bool loop, float startSeconds,
                           uint32_t playMask) {
    SOggChannel* channel = Channel(index);
    if (!channel) return;
    MutexGuard guard(lock_);
    channel->command = loop ? 3 : 1;
    if (startSeconds > 0) {
        channel->command |= 16;
        channel->startSeconds = startSeconds;
    } else {
        channel->startSeconds = 0;
    }
    channel->pendingSound = sound;
    channel->active = true;
    channel->playMask = playMask;
    channel->buffersDone = 0;
}

void OggStreamThread::Stop(int32_t index) {
    if (SOggChannel* channel = Channel(index)) {
        MutexGuard guard(lock_);
        channel->command = 8;
    }
}

// Added to the waiting command, so a start not yet carried out (1) becomes a start at the position
// (17). A waiting stop wins.
void OggStreamThread::Seek(int32_t index, float seconds) {
    if (SOggChannel* channel = Channel(index)) {
        MutexGuard guard(lock_);
        if (channel->command == 8) return;
        channel->command |= 16;
        channel->startSeconds = seconds;
    }
}

void OggStreamThread::SetPaused(int32_t index, bool paused) {
    if (SOggChannel* channel = Channel(index)) {
        MutexGuard guard(lock_);
        if (!(channel->command & 1)) return;
        channel->command = paused ? (channel->command | 4) : (channel->command & ~4);
    }
}

bool OggStreamThread::ChannelActive(int32_t index) {
    SOggChannel* channel = Channel(index);
    if (!channel) return false;
    MutexGuard guard(lock_);
    return channel->active;
}

// Checks pendingSound too, since a sound handed to Play is in use before Cycle moves it to sound.
bool OggStreamThread::Plays(const CAudioSound* sound) {
    MutexGuard guard(lock_);
    for (auto& channel : channels_)
        if (channel->active && (channel->sound == sound || channel->pendingSound == sound)) return true;
    return false;
}

SOggChannel* OggStreamThread::Channel(int32_t index) {
    return index >= 0 && index < ChannelCount() ? channels_[size_t(index)].get() : nullptr;
}

// ---- COggAudio ----

void COggAudio::Init(int32_t playerCount, int32_t voiceSources) {
    Shutdown();
    playerCount_ = playerCount > 0 ? playerCount : 1;
    // Leaves out voices that do not fill a row: 30 sources among 4 players give 28, 7 channels
    // each. No thread starts until a player is first used.
    channelTotal_ = voiceSources - voiceSources % playerCount_;
    for (int32_t p = 0; p < playerCount_; ++p)
        players_.push_back(std::make_unique<OggStreamThread>(p, playerCount_, channelTotal_ / playerCount_));
}

void COggAudio::Shutdown() {
    // Returns once the players' threads have ended. The sources must still exist, as the players
    // stop them on the way.
    for (auto& player : players_)
        player->StopThread();
    players_.clear();
}

// Voice 9 with 4 players goes to player 1, as its channel 2. The player is started on first use;
// null comes back for a negative voice, without players, or when the start fails.
OggStreamThread* COggAudio::GetStreamThread(int32_t voiceIndex) {
    if (voiceIndex < 0 || playerCount_ <= 0 || players_.empty()) return nullptr;
    OggStreamThread* player = players_[size_t(voiceIndex % playerCount_)].get();
    if (!player->Started() && !player->Start(Audio_SourceTable(), !threadless_)) return nullptr;
    return player;
}

int32_t COggAudio::PlaySound(int32_t voiceIndex, CAudioSound* sound, bool loop, float startSeconds,
                             uint32_t playMask) {
    if (sound->streamed && sound->resolvedPath.empty()) {
        DebugConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                             sound->fileName.c_str());
        return -1;
    }
    const int32_t channel = playerCount_ > 0 ? voiceIndex / playerCount_ : 0;
    if (OggStreamThread* player = GetStreamThread(voiceIndex))
        player->Play(channel, sound, loop, startSeconds, playMask);
    return channel;
}

void COggAudio::StopSound(int32_t voiceIndex) {
    if (OggStreamThread* player = GetStreamThread(voiceIndex)) player->Stop(voiceIndex / playerCount_);
}

void COggAudio::SetTrackPosition(int32_t voiceIndex, float seconds) {
    if (OggStreamThread* player = GetStreamThread(voiceIndex))
        player->Seek(voiceIndex / playerCount_, seconds);
}

void COggAudio::PauseSound(int32_t voiceIndex) {
    SOggChannel* channel = GetChannel(voiceIndex);
    if (!channel) return;
    int32_t state = 0;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePause(channel->source);
    if (state != AL_PAUSED)
        players_[size_t(voiceIndex % playerCount_)]->SetPaused(voiceIndex / playerCount_, true);
}

void COggAudio::ResumeSound(int32_t voiceIndex) {
    SOggChannel* channel = GetChannel(voiceIndex);
    if (!channel) return;
    int32_t state = 0;
    alGetSourcei(channel->source, AL_SOURCE_STATE, &state);
    if (state == AL_PAUSED) alSourcePlay(channel->source);
    if (state != AL_PLAYING)
        players_[size_t(voiceIndex % playerCount_)]->SetPaused(voiceIndex / playerCount_, false);
}

// Unlike GetStreamThread this does not start a player, so pausing an unused voice creates no
// thread.
SOggChannel* COggAudio::GetChannel(int32_t voiceIndex) {
    if (voiceIndex < 0 || playerCount_ <= 0 || players_.empty()) return nullptr;
    OggStreamThread* player = players_[size_t(voiceIndex % playerCount_)].get();
    return player->Started() ? player->Channel(voiceIndex / playerCount_) : nullptr;
}

void COggAudio::GetSoundInfo(CAudioSound* sound) {
    Ogg_ReadSoundInfo(sound);
}

bool COggAudio::Plays(const CAudioSound* sound) {
    for (auto& player : players_)
        if (player->Started() && player->Plays(sound)) return true;
    return false;
}

// For players started without a thread. The caller must come round before both blocks have played
// out, or the sound breaks off until the next call.
void COggAudio::CycleAll() {
    for (auto& player : players_)
        if (player->Started()) player->Cycle();
}

void COggAudio::Tick(std::vector<std::unique_ptr<CAudioVoice>>& voices) {
    for (size_t p = 0; p < players_.size(); ++p) {
        OggStreamThread& player = *players_[p];
        if (!player.Started()) continue;
        player.PrintMessages();
        for (int32_t k = 0; k < player.ChannelCount(); ++k) {
            // With four players, player 1 looks after voices 1, 5, 9 and so on. The voice table
            // can be shorter than the source table, and index only grows, so the loop ends at the
            // first one outside.
            const size_t index = p + size_t(k) * players_.size();
            if (index >= voices.size()) break;
            CAudioVoice* voice = voices[index].get();
            if (voice->active && voice->oggVoice && !player.ChannelActive(k)) Audio_ReleaseVoice(voice);
        }
    }
}

// ---- Whole decodes ----

uint32_t DecompressOgg(CAudioSound* sound) {
    // Needs compressedData and compressedLength, which Prepare sets just before. Returns the AL
    // buffer's name, or 0 on failure.
    if (!sound->data || sound->compressedLength == 0) return 0;
    const char* name = sound->fileName.c_str();
    DebugConsole->Output("Decoding ogg %s ...\n", name);
    SOggChannel channel;
    channel.sound = sound;
    int error = 0;
    auto decoder = std::make_unique<SOggChannel::Decoder>();
    if ((error = ov_open_callbacks(&channel, &decoder->file, nullptr, 0, kMemoryCallbacks)) != 0) {
        DebugConsole->Output("Error %d opening ogg stream for %s\n", error, name);
        return 0;
    }
    channel.decoder = std::move(decoder);
    const vorbis_info* info = ov_info(&channel.decoder->file, -1);
    const int64_t total = ov_pcm_total(&channel.decoder->file, -1);
    if (!info || info->channels < 1 || info->channels > 2) {
        DebugConsole->Output("Ogg %s has %d channels; only mono and stereo play\n", name,
                             info ? info->channels : 0);
        return 0;
    }
    if (total < 0) {
        DebugConsole->Output("Ogg %s does not tell its length\n", name);
        return 0;
    }
    const int64_t frameBytes = info->channels == 1 ? 2 : 4;
    const int64_t size = total * frameBytes;
    // One second of stereo at 44100 Hz takes 176400 bytes. An empty sound, or one of 2^31 bytes or
    // more, gets no block and ends in the message below; smaller sizes fit the int32_t passed to
    // alBufferData.
    uint8_t* block = size > 0 && size < kLargestDecode
                         ? static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<uint32_t>(size),
                                                                     "Files/Sound/Audio_Ogg", __LINE__, true))
                         : nullptr;
    if (!block) {
        DebugConsole->Output("ERROR: failed to allocate buffer of %lld bytes for sound %s\n",
                             static_cast<long long>(size), name);
        return 0;
    }
    int64_t decoded = 0;
    while (decoded < size) {
        int bitstream = 0;
        const int64_t want = size - decoded < (1 << 20) ? size - decoded : (1 << 20);
        const long count = ov_read(&channel.decoder->file, reinterpret_cast<char*>(block + decoded),
                                   static_cast<int>(want), 0, 2, 1, &bitstream);
        if (count < 0) DebugConsole->Output("ov_read error: %ld\n", count);
        if (count <= 0) break;
        decoded += count;
    }
    if (decoded == 0) {
        MemoryManager_Free(block);
        return 0;
    }
    // A short decode is reported but still used, since the buffer gets the decoded size.
    if (decoded != size)
        DebugConsole->Output("Ogg unexpected decompressed size: %lld (expected: %lld)\n",
                             static_cast<long long>(decoded), static_cast<long long>(size));
    uint32_t buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, BufferFormat(info->channels), block, static_cast<int32_t>(decoded),
                 static_cast<int32_t>(info->rate));
    Audio_CheckALError("DecompressOgg: alBufferData");
    // With a buffer the block must stay allocated, and Prepare then hands it over.
    if (buffer == 0) MemoryManager_Free(block);
    return buffer;
}

void Ogg_ResolvePath(CAudioSound* sound) {
    ResolveBundlePath(sound, false);
}

// Uses a channel of its own, so a player busy with the same sound is not disturbed. 88200 frames
// at 44100 Hz give 2 seconds. If the sound cannot be opened, its length and format fields stay as
// they were.
void Ogg_ReadSoundInfo(CAudioSound* sound) {
    ResolveBundlePath(sound, true);
    if (sound->streamed && sound->resolvedPath.empty()) return;
    if (!sound->streamed && !sound->compressedData) return;
    SOggChannel channel;
    channel.sound = sound;
    std::string message;
    if (!channel.Open(message)) return;
    const int64_t total = ov_pcm_total(&channel.decoder->file, -1);
    sound->length = total < 0 || channel.rate <= 0 ? 0.0f : static_cast<float>(double(total) / channel.rate);
    sound->sampleRate = channel.rate;
    sound->channels = channel.channelCount;
    sound->totalSamples = total;
}
