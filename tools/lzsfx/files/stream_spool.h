// The compressed streams of one build, made on several threads and kept until the
// installer is written: the first memoryBytes in memory, the rest in a temporary file.
//
// Each stream is compressed by one worker into a buffer of at most PieceBytes, which goes
// to the spool whenever it fills up; a stream is therefore a list of pieces, interleaved
// with other streams' in the file. Reading back gives every stream's bytes in stream
// order, so the installer is the same for any number of workers. Memory: a piece buffer
// and an encoder per worker, and the pieces held in memory. Holding them spares a build
// of many small files a seek and a read of the file for each of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "files/stream_codec.h"
#include "files/tool_files.h"

namespace lzsfx::tool {

class StreamSpool {
 public:
  static constexpr std::size_t PieceBytes = std::size_t{1} << 20;
  static constexpr std::size_t DefaultMemoryBytes = std::size_t{64} << 20;

  // limitBytes: the spool refuses to grow to it (tooLarge is the message). Pieces go to
  // memory until they would take more than memoryBytes there, then to file.
  StreamSpool(ScratchFile& file, std::uint64_t limitBytes, std::string tooLarge,
              std::size_t memoryBytes = DefaultMemoryBytes);

  // Compresses streams 0..count-1, started in the order given, on up to `workers` threads
  // (1 or fewer: on the calling thread alone). compress(i, encoder, sink) passes stream i's
  // bytes to sink, with the encoder of the worker that runs it. Afterwards Size(i) is the
  // length of stream i. When compress throws, the other workers stop at their next piece
  // and the failure of the lowest stream is thrown here.
  using Compressor = std::function<void(std::size_t index, StreamEncoder& encoder, const ByteSink& sink)>;
  void CompressAll(std::size_t count, const std::vector<std::size_t>& order, unsigned workers,
                   const Compressor& compress);

  // Runs f with the other workers held off: for state that the compressors share.
  void Serialized(const std::function<void()>& f);

  std::uint64_t Size(std::size_t index) const { return streams_[index].size; }
  std::uint64_t Bytes() const { return bytes_; }

  // Hands every stream's bytes to consume in pieces, stream 0 first.
  void ReadBack(const std::function<void(std::span<const std::uint8_t>)>& consume);

  // The workers -j uses when not told: the machine's processors (1 where threads are not
  // available to this build).
  static unsigned DefaultWorkers();

 private:
  struct Piece {
    const std::uint8_t* held;  // in memory, or null: in the file at offset
    std::uint64_t offset;
    std::size_t size;
  };
  struct Stream {
    std::vector<Piece> pieces;
    std::uint64_t size = 0;
  };
  class Worker;

  void Append(std::size_t index, std::span<const std::uint8_t> bytes);  // with the lock held

  ScratchFile& file_;
  std::uint64_t limit_;
  std::string tooLarge_;
  std::size_t memoryLeft_;
  std::vector<std::vector<std::uint8_t>> held_;  // blocks of PieceBytes capacity, never moved
  std::uint64_t fileBytes_ = 0;
  std::vector<Stream> streams_;
  std::uint64_t bytes_ = 0;
  struct Shared;
  Shared* shared_ = nullptr;  // the lock and the work list while CompressAll runs
};

}  // namespace lzsfx::tool
