// Usage: lzhuf_bench CORPUS_DIRECTORY [REPEATS]
//        lzhuf_bench --levels CORPUS_DIRECTORY [REPEATS]
// For every file of the corpus (its folders included) and in total: compressed sizes of
// the real and the greedy encoder, encode times, and decode throughput of the real and the
// plain decoder, both fed through hooks with 4096-byte buffers as during extraction.
// With --levels: one row per encoder level and one for the greedy encoder, over the whole
// corpus, one stream per file (one encoder per level, restarted for each file). Every
// stream is checked to decode to its file; the figures are printed, never judged.
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "greedy_encoder.h"
#include "lzhuf/lzhuf_decoder.h"
#include "lzhuf/lzhuf_encoder.h"
#include "lzhuf/lzhuf_model.h"
#include "plain_decoder.h"

namespace {

constexpr std::uint16_t ExtractionBufferSize = 4096;  // bytes, as the extraction run sets them

struct MemoryStreams {
  std::span<const std::uint8_t> source;
  std::size_t source_read = 0;
  std::vector<std::uint8_t> sink;
};

bool ReadSource(void* user, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& reported) {
  auto& streams = *static_cast<MemoryStreams*>(user);
  const std::size_t taken = std::min<std::size_t>(count, streams.source.size() - streams.source_read);
  if (taken > 0) std::memcpy(buffer, streams.source.data() + streams.source_read, taken);
  streams.source_read += taken;
  reported = static_cast<std::uint16_t>(taken);
  return true;
}

bool WriteSink(void* user, std::uint8_t* buffer, std::uint16_t count, std::uint16_t& reported) {
  auto& streams = *static_cast<MemoryStreams*>(user);
  streams.sink.insert(streams.sink.end(), buffer, buffer + count);
  reported = count;
  return true;
}

enum class Which { Real, Plain };

std::vector<std::uint8_t> Decode(Which which, std::span<const std::uint8_t> stream) {
  MemoryStreams streams;
  streams.source = stream;
  const lzsfx::StreamHooks hooks{ReadSource, WriteSink, &streams, ExtractionBufferSize, ExtractionBufferSize};
  if (which == Which::Real) {
    lzsfx::DecodeStream(hooks);
  } else {
    lzsfx::plain::DecodeStream(hooks);
  }
  return std::move(streams.sink);
}

// The best of several runs in processor time of this process: the machine is shared, and
// wall-clock time would mostly measure the other processes.
template <class F>
double BestSeconds(int repeats, F&& run) {
  double best = 1e30;
  for (int r = 0; r < repeats; ++r) {
    const std::clock_t start = std::clock();
    run();
    best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
  }
  return std::max(best, 1e-6);
}

struct Figures {
  double input = 0, real_size = 0, greedy_size = 0;
  double real_encode = 0, greedy_encode = 0, real_decode = 0, plain_decode = 0;
  void Add(const Figures& f) {
    input += f.input;
    real_size += f.real_size;
    greedy_size += f.greedy_size;
    real_encode += f.real_encode;
    greedy_encode += f.greedy_encode;
    real_decode += f.real_decode;
    plain_decode += f.plain_decode;
  }
};

void PrintRow(const std::string& name, const Figures& f) {
  const double mb = f.input / 1e6;
  std::printf("%-20s %9.0f %9.0f %9.0f %6.1f%% %7.2f%% %8.1f %8.1f %6.2fx %8.1f %8.1f %6.2fx\n", name.c_str(),
              f.input, f.real_size, f.greedy_size, 100.0 * f.real_size / std::max(f.input, 1.0),
              100.0 * (1.0 - f.real_size / std::max(f.greedy_size, 1.0)), mb / f.real_encode, mb / f.greedy_encode,
              f.real_encode / f.greedy_encode, mb / f.real_decode, mb / f.plain_decode, f.plain_decode / f.real_decode);
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One row per level and the greedy encoder's: total sizes and encode throughput.
int CompareLevels(const std::vector<std::filesystem::path>& files, int repeats) {
  std::vector<std::vector<std::uint8_t>> contents;
  double input = 0;
  for (const auto& path : files) {
    contents.push_back(ReadFile(path));
    input += static_cast<double>(contents.back().size());
  }
  std::printf("%zu files, %.0f bytes\n%-8s %10s %7s %9s %9s\n", files.size(), input, "encoder", "compressed", "ratio",
              "vs greedy", "enc MB/s");
  const auto encode_all = [&](auto&& encode, double& seconds) {
    double size = 0;
    bool exact = true;
    seconds = 0;
    for (const auto& data : contents) {
      std::vector<std::uint8_t> stream;
      seconds += BestSeconds(repeats, [&] { stream = encode(data); });
      size += static_cast<double>(stream.size());
      exact = exact && Decode(Which::Real, stream) == data;
    }
    return exact ? size : -1.0;
  };
  double greedy_seconds = 0;
  const double greedy_size = encode_all([](const auto& data) { return lzsfx::greedy::Encode(data); }, greedy_seconds);
  bool all_exact = true;
  for (int level = lzsfx::MinLevel; level <= lzsfx::MaxLevel; ++level) {
    // One encoder per level, restarted for each file as a builder's worker does: the figures
    // leave out the set-up that a build pays once per thread, which would swamp small files.
    std::vector<std::uint8_t> stream;
    const lzsfx::LzhufEncoder::Sink append = [&stream](const std::uint8_t* bytes, std::size_t size) {
      stream.insert(stream.end(), bytes, bytes + size);
    };
    lzsfx::LzhufEncoder encoder(append, level);
    const auto encode = [&](const std::vector<std::uint8_t>& data) {
      stream.clear();
      encoder.Restart(append);
      encoder.Write(data.data(), data.size());
      encoder.Finish();
      return stream;
    };
    double seconds = 0;
    const double size = encode_all(encode, seconds);
    if (size < 0) {
      std::printf("level %d: a stream does NOT decode to its file\n", level);
      all_exact = false;
      continue;
    }
    std::printf("level %d  %10.0f %6.2f%% %8.2f%% %9.1f%s\n", level, size, 100.0 * size / input,
                100.0 * (1.0 - size / greedy_size), input / 1e6 / seconds, level == lzsfx::DefaultLevel ? "  (default)" : "");
  }
  std::printf("greedy   %10.0f %6.2f%% %8.2f%% %9.1f\n", greedy_size, 100.0 * greedy_size / input, 0.0,
              input / 1e6 / greedy_seconds);
  return all_exact ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool levels = argc > 1 && std::strcmp(argv[1], "--levels") == 0;
  if (levels) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s [--levels] CORPUS_DIRECTORY [REPEATS]\n", argv[0]);
    return 2;
  }
  const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(argv[1])) {
    if (entry.is_regular_file() && !entry.is_symlink()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  if (levels) return CompareLevels(files, repeats);

  std::printf("%-20s %9s %9s %9s %7s %8s %8s %8s %7s %8s %8s %7s\n", "file", "bytes", "lzhuf", "greedy", "ratio",
              "smaller", "enc MB/s", "grd MB/s", "enc/grd", "dec MB/s", "pln MB/s", "dec/pln");
  Figures total;
  bool all_exact = true;
  for (const auto& path : files) {
    const std::vector<std::uint8_t> data = ReadFile(path);
    Figures f;
    f.input = static_cast<double>(data.size());
    std::vector<std::uint8_t> stream, greedy_stream;
    f.real_encode = BestSeconds(repeats, [&] { stream = lzsfx::EncodeBuffer(data); });
    f.greedy_encode = BestSeconds(repeats, [&] { greedy_stream = lzsfx::greedy::Encode(data); });
    f.real_size = static_cast<double>(stream.size());
    f.greedy_size = static_cast<double>(greedy_stream.size());
    f.real_decode = BestSeconds(repeats, [&] { Decode(Which::Real, stream); });
    const bool real_exact = Decode(Which::Real, stream) == data;
    f.plain_decode = BestSeconds(repeats, [&] { Decode(Which::Plain, stream); });
    const bool plain_exact = Decode(Which::Plain, stream) == data;
    if (!real_exact || !plain_exact) {
      std::printf("%s: stream does NOT decode to the file (real %d, plain %d)\n", path.filename().c_str(), real_exact,
                  plain_exact);
      all_exact = false;
    }
    PrintRow(path.filename().string(), f);
    total.Add(f);
  }
  PrintRow("total", total);
  std::printf("memory: decoder %u bytes per stream (window 4096, model %u with the grandchild table, buffers 2 x %u)\n",
              4096u + static_cast<unsigned>(sizeof(lzsfx::lzhuf::DecodingModel)) + 2u * ExtractionBufferSize,
              static_cast<unsigned>(sizeof(lzsfx::lzhuf::DecodingModel)), ExtractionBufferSize);
  return all_exact ? 0 : 1;
}
