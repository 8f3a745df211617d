#include "Platform/PNG_DecodeQueue.h"

#include <algorithm>
#include <deque>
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

namespace {

// Bands passed from the decoding worker to the caller. Bands of the set height are copied into buffers
// of their own, so the worker goes on decoding; a taller one (an interlaced image comes whole) is lent,
// and the worker waits until the caller has taken it.
class BandHandoff {
  public:
    static constexpr size_t kBuffers = 3;

    explicit BandHandoff(int32_t bandRows) : bandRows_(std::max(1, bandRows)) {}

    // On the worker: false once the caller refused a band.
    bool Give(const PngBand& band) {
        std::unique_lock<std::mutex> lock(mutex_);
        const bool lent = band.count > bandRows_;
        if (lent) {
            ready_.push_back({band, {}});
            changed_.notify_all();
            changed_.wait(lock, [this] { return refused_ || ready_.empty(); });
            return !refused_;
        }
        changed_.wait(lock, [this] { return refused_ || ready_.size() < kBuffers; });
        if (refused_) return false;
        std::vector<uint8_t> rows = TakeSpare();
        lock.unlock();
        const size_t rowBytes = size_t(band.width) * 4;
        rows.resize(rowBytes * size_t(band.count));
        for (int32_t row = 0; row < band.count; ++row)
            std::copy_n(band.rows + size_t(row) * size_t(band.pitch), rowBytes,
                        rows.data() + size_t(row) * rowBytes);
        PngBand copy = band;
        copy.rows = rows.data();
        copy.pitch = int32_t(rowBytes);
        lock.lock();
        ready_.push_back({copy, std::move(rows)});
        changed_.notify_all();
        return true;
    }

    // On the worker, once the decoding is over.
    void Finish() {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }

    // On the caller: hands every band to the sink until the worker has finished; true unless it refused.
    bool TakeAll(const PngBandSink& sink) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return finished_ || !ready_.empty(); });
            if (ready_.empty()) return !refused_;
            Ready& next = ready_.front();
            lock.unlock();
            const bool taken = !refused_ && sink(next.band);
            lock.lock();
            refused_ = refused_ || !taken;
            spare_.push_back(std::move(next.rows));
            ready_.pop_front();
            changed_.notify_all();
        }
    }

  private:
    struct Ready {
        PngBand band;
        std::vector<uint8_t> rows; // empty for a lent band
    };

    std::vector<uint8_t> TakeSpare() {
        if (spare_.empty()) return {};
        std::vector<uint8_t> rows = std::move(spare_.back());
        spare_.pop_back();
        return rows;
    }

    const int32_t bandRows_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Ready> ready_;
    std::vector<std::vector<uint8_t>> spare_;
    bool refused_ = false;
    bool finished_ = false;
};

} // namespace

DecodedPng PNG_DecodeInBandsAhead(const uint8_t* bytes, uint32_t size, int32_t bandRows,
                                  const PngBandSink& sink) {
    BandHandoff handoff(bandRows);
    DecodedPng image;
    std::thread worker;
    try {
        worker = std::thread([&] {
            image = PNG_DecodeInBands(bytes, size, bandRows,
                                      [&](const PngBand& band) { return handoff.Give(band); });
            handoff.Finish();
        });
    } catch (const std::system_error&) {
        return PNG_DecodeInBands(bytes, size, bandRows, sink);
    }
    const bool taken = handoff.TakeAll(sink);
    worker.join();
    // The worker may have decoded every band before the caller refused one: the decoding failed all the
    // same, as the sink's refusal makes it fail on one thread.
    if (!taken) image.width = image.height = -1;
    return image;
}
