#pragma once
// PNG images decoded on worker threads ahead of the one caller, who takes them in their order. The
// workers only decode into memory; what is done with an image (and what it prints) stays with the caller.

#include "Platform/PNG_Decode.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class PngDecodeQueue {
  public:
    struct Source {
        const uint8_t* bytes;
        uint32_t size;
    };
    // Whether the images keep their pixels (PNG_DecodeImage) or are only checked (PNG_CheckImage).
    enum class Work { Decode, Check };
    // One worker per hardware thread (at least one, at most one per image) unless `workers` is given;
    // images are laid out in blocks of `blockSize`. The bytes must stay unchanged until the queue is
    // destroyed.
    explicit PngDecodeQueue(std::vector<Source> sources, PngBlockSize blockSize = {}, unsigned workers = 0,
                            Work work = Work::Decode);
    // Stops the workers and waits for them, so the caller may stop taking at any image.
    ~PngDecodeQueue();
    PngDecodeQueue(const PngDecodeQueue&) = delete;
    PngDecodeQueue& operator=(const PngDecodeQueue&) = delete;

    // Image `index`, taken once, with indexes in increasing order; decoded on the calling thread when no
    // worker has started it.
    DecodedPng Take(size_t index);

  private:
    void RunWorker();
    DecodedPng DecodeOne(size_t index) const;
    // Under the lock: the next image a worker may start, false when none may be started now.
    bool MayStartNext() const;

    std::vector<Source> sources_;
    PngBlockSize blockSize_;
    Work work_;
    std::vector<DecodedPng> images_;
    std::vector<uint8_t> decoded_;
    size_t next_ = 0;  // the first image nobody started
    size_t taken_ = 0; // the first image not taken
    size_t lookAhead_ = 1;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> workers_;
};

// PNG_DecodeInBands with the decoding on a worker thread that runs a few bands ahead of the sink, which
// takes every band on the calling thread, in order: what the sink does with a band (a device upload)
// overlaps the decoding of the next ones. The results are PNG_DecodeInBands' own.
DecodedPng PNG_DecodeInBandsAhead(const uint8_t* bytes, uint32_t size, int32_t bandRows,
                                  const PngBandSink& sink);
