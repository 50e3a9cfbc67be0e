/*
 * Compresses many streams on worker threads and keeps the results until they are read back in
 * index order. CompressAll puts a Shared (mutex, work order, stop flag, first failure) on its own
 * stack and points shared_ at it. Each Worker takes the next index under the mutex, compresses
 * into its own buffer of up to PieceBytes, and Flush hands each full buffer to Append with the
 * lock held. Append stores a piece in a held memory block while the budget lasts, and otherwise in
 * the scratch file. ReadBack walks streams_ by index, so the output does not depend on which
 * worker ran what.
 */
#include "files/stream_spool.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "files/interruption.h"

#if LZSFX_HAVE_THREADS
#include <mutex>
#include <thread>
#endif

namespace lzsfx::tool {
namespace {

constexpr std::size_t ReadChunk = 1 << 16;  // bytes per read of the spool

#if LZSFX_HAVE_THREADS
using Mutex = std::mutex;
using Lock = std::lock_guard<std::mutex>;
#else
// A build without threads runs every compressor on the calling thread: nothing to lock.
struct Mutex {};
// Without threads, taking the lock does nothing.
struct Lock {
  explicit Lock(Mutex&) {}
};
#endif

// Thrown into a compressor to end it once another one has failed; never leaves CompressAll.
struct Stopped {};

}  // namespace

// shared_ points at this only while CompressAll runs, so Serialized and Append may only be used
// then.
struct StreamSpool::Shared {
  Mutex mutex;
  const std::vector<std::size_t>* order = nullptr;
  std::size_t next = 0;  // into order
  bool stop = false;
  std::size_t failedIndex = 0;
  std::exception_ptr failure;  // of the lowest failed stream
};

StreamSpool::StreamSpool(ScratchFile& file, std::uint64_t limitBytes, std::string tooLarge, std::size_t memoryBytes)
    : file_(file), limit_(limitBytes), tooLarge_(std::move(tooLarge)), memoryLeft_(memoryBytes) {}

unsigned StreamSpool::DefaultWorkers() {
#if LZSFX_HAVE_THREADS
  return std::max(1u, std::thread::hardware_concurrency());
#else
  return 1;
#endif
}

void StreamSpool::Append(std::size_t index, std::span<const std::uint8_t> bytes) {
  // Another worker has failed: Stopped ends this compressor without being recorded as a failure.
  if (shared_->stop) throw Stopped{};
  // Refused before the spool grows any further than the format allows.
  if (bytes_ + bytes.size() >= limit_) throw ToolError(tooLarge_);
  // A new block starts only when the last one lacks room, and only while at least PieceBytes of
  // budget remain; space left in the old block stays unused.
  if (held_.empty() || held_.back().capacity() - held_.back().size() < bytes.size()) {
    if (memoryLeft_ >= PieceBytes) {
      memoryLeft_ -= PieceBytes;
      held_.emplace_back().reserve(PieceBytes);
    }
  }
  if (!held_.empty() && held_.back().capacity() - held_.back().size() >= bytes.size()) {
    std::vector<std::uint8_t>& block = held_.back();
    block.insert(block.end(), bytes.begin(), bytes.end());  // within its capacity: nothing moves
    // The piece points into the block, which is never reallocated, so the pointer stays valid
    // until ReadBack.
    streams_[index].pieces.push_back({block.data() + block.size() - bytes.size(), 0, bytes.size()});
  } else {
    file_.Write(bytes);
    // The offset is fileBytes_, the file's own length, not bytes_, which also counts the held
    // pieces.
    streams_[index].pieces.push_back({nullptr, fileBytes_, bytes.size()});
    fileBytes_ += bytes.size();
  }
  streams_[index].size += bytes.size();
  bytes_ += bytes.size();
}

// The workers' Flush takes the same mutex, so f runs while no piece is being appended.
void StreamSpool::Serialized(const std::function<void()>& f) {
  Lock lock(shared_->mutex);
  f();
}

// One worker: takes the next stream to compress until none is left or one has failed.
class StreamSpool::Worker {
 public:
  explicit Worker(StreamSpool& spool) : spool_(spool) { buffer_.reserve(PieceBytes); }

  void Run(const Compressor& compress) {
    Shared& shared = *spool_.shared_;
    for (;;) {
      std::size_t index;
      {
        Lock lock(shared.mutex);
        // stop is checked before the next index is taken, so no stream starts after a failure.
        if (shared.stop || shared.next == shared.order->size()) return;
        index = (*shared.order)[shared.next++];
      }
      try {
        buffer_.clear();
        compress(index, encoder_, [&](std::span<const std::uint8_t> bytes) {
          while (!bytes.empty()) {
            // With 100 bytes of room left and 300 bytes given, 100 go in and are flushed, and the
            // other 200 start the next piece.
            const std::size_t taken = std::min(bytes.size(), PieceBytes - buffer_.size());
            buffer_.insert(buffer_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
            bytes = bytes.subspan(taken);
            if (buffer_.size() == PieceBytes) Flush(index);
          }
        });
        // Flushes the stream's last, partly filled piece; a stream that gave nothing still gets
        // one empty piece.
        Flush(index);
      } catch (const Stopped&) {
        return;
      } catch (...) {
        Lock lock(shared.mutex);
        // Of the streams that failed, the lowest index wins, whatever order the workers failed in.
        if (!shared.failure || index < shared.failedIndex) {
          shared.failure = std::current_exception();
          shared.failedIndex = index;
        }
        shared.stop = true;
        return;
      }
    }
  }

 private:
  void Flush(std::size_t index) {
    Lock lock(spool_.shared_->mutex);
    spool_.Append(index, buffer_);
    buffer_.clear();
  }

  StreamSpool& spool_;
  std::vector<std::uint8_t> buffer_;
  StreamEncoder encoder_;
};

void StreamSpool::CompressAll(std::size_t count, const std::vector<std::size_t>& order, unsigned workers,
                              const Compressor& compress) {
  streams_.assign(count, Stream{});
  Shared shared;
  shared.order = &order;
  shared_ = &shared;
  // Between 1 and the number of streams: 8 workers for 3 streams become 3, and an empty order
  // still gets one.
  workers = std::clamp<unsigned>(workers, 1, static_cast<unsigned>(std::max<std::size_t>(order.size(), 1)));
#if LZSFX_HAVE_THREADS
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers; ++i) {
    threads.emplace_back([this, &compress] { Worker(*this).Run(compress); });
  }
  // The calling thread is itself a worker, so only workers - 1 threads are started.
  Worker(*this).Run(compress);
  // All threads join before shared, which they use, leaves scope.
  for (std::thread& thread : threads) thread.join();
#else
  Worker(*this).Run(compress);
#endif
  shared_ = nullptr;
  if (shared.failure) std::rethrow_exception(shared.failure);
}

void StreamSpool::ReadBack(const std::function<void(std::span<const std::uint8_t>)>& consume) {
  std::vector<std::uint8_t> buffer(ReadChunk);
  for (const Stream& stream : streams_) {
    for (const Piece& piece : stream.pieces) {
      // Held pieces go to consume straight from memory.
      if (piece.held != nullptr) {
        ThrowIfInterrupted();
        consume(std::span(piece.held, piece.size));
        continue;
      }
      for (std::size_t done = 0; done < piece.size;) {
        const std::size_t part = std::min(piece.size - done, buffer.size());
        ThrowIfInterrupted();
        // The file's piece is read in ReadChunk parts; a short read throws from
        // ScratchFile::ReadAt.
        file_.ReadAt(piece.offset + done, std::span(buffer.data(), part));
        consume(std::span<const std::uint8_t>(buffer.data(), part));
        done += part;
      }
    }
  }
}

}  // namespace lzsfx::tool
