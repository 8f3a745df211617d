#include "Platform/PNG_DecodeQueue.h"

#include <algorithm>
#include <system_error>
#include <utility>

PngDecodeQueue::PngDecodeQueue(std::vector<Source> sources, PngBlockSize blockSize, unsigned workers,
                               Work work)
    : sources_(std::move(sources)), blockSize_(std::move(blockSize)), work_(work), images_(sources_.size()),
      decoded_(sources_.size(), 0) {
    if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
    workers = unsigned(std::min<size_t>(workers, sources_.size()));
    // Decoded images wait for the caller: as many as there are workers, so memory stays bounded.
    lookAhead_ = std::max(1u, workers);
    for (unsigned i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back([this] { RunWorker(); });
        } catch (const std::system_error&) {
            break; // fewer workers; the caller decodes what nobody started
        }
    }
}

PngDecodeQueue::~PngDecodeQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

bool PngDecodeQueue::MayStartNext() const {
    return !stopping_ && next_ < sources_.size() && next_ < taken_ + lookAhead_;
}

DecodedPng PngDecodeQueue::DecodeOne(size_t index) const {
    const Source& source = sources_[index];
    if (work_ == Work::Check) return PNG_CheckImage(source.bytes, source.size);
    return PNG_DecodeImage(source.bytes, source.size, blockSize_);
}

void PngDecodeQueue::RunWorker() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || next_ >= sources_.size() || MayStartNext(); });
        if (!MayStartNext()) return;
        const size_t index = next_++;
        lock.unlock();
        DecodedPng image = DecodeOne(index);
        lock.lock();
        images_[index] = std::move(image);
        decoded_[index] = 1;
        changed_.notify_all();
    }
}

DecodedPng PngDecodeQueue::Take(size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (index >= sources_.size() || index < taken_) return DecodedPng{};
    taken_ = index + 1;
    if (next_ <= index) {
        // Nobody started it (or an earlier one): decode it here, and let the workers go on past it.
        next_ = index + 1;
        lock.unlock();
        changed_.notify_all();
        return DecodeOne(index);
    }
    changed_.notify_all();
    changed_.wait(lock, [this, index] { return decoded_[index] != 0; });
    return std::move(images_[index]);
}
