#include "files/tool_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <random>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace lzsfx::tool {
namespace {

// A name beside `near` that nothing uses yet: near's name, a tag and a random number.
std::filesystem::path UnusedPathBeside(const std::filesystem::path& near, const char* tag) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = near;
    candidate += std::string(".") + tag + "-" + std::to_string(random() % 1000000000);
    std::error_code error;
    if (!std::filesystem::exists(candidate, error) && !error) return candidate;
  }
  throw ToolError("cannot find a free temporary name beside " + Utf8FromPath(near));
}

// Standard output in binary mode, for "-". Where the run-time cannot switch it, text mode
// would corrupt the bytes, so the command refuses.
std::ostream& BinaryStandardOutput() {
  std::cout.flush();
  if (std::freopen(nullptr, "wb", stdout) == nullptr) {
    throw ToolError("cannot switch standard output to binary; name an output file");
  }
  return std::cout;
}

bool IsReplacedAtomically(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return true;
  if (error) throw FileError(Utf8FromPath(path), "write", error);
  if (std::filesystem::is_directory(status)) throw FileError(Utf8FromPath(path), "write", EISDIR);
  return std::filesystem::is_regular_file(status);
}

}  // namespace

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path PathFromArgument(const std::string& argument) { return PathFromUtf8(argument); }

std::string ArgumentToUtf8(const std::string& argument) { return argument; }

InputFile::InputFile(const std::filesystem::path& path) : path_(path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw FileError(Utf8FromPath(path), "read", EISDIR);
  errno = 0;
  stream_.open(path, std::ios::binary);
  if (!stream_) throw FileError(Utf8FromPath(path), "open", errno);
  stream_.seekg(0, std::ios::end);
  const std::streamoff size = stream_.tellg();
  if (size < 0) throw FileError(Utf8FromPath(path), "read", errno);
  size_ = static_cast<std::uint64_t>(size);
}

// A catalog is read a tag and a field at a time: small reads are served from a window of
// the file read ahead, as a seek of the stream drops its buffer, so that each of them cost a
// seek and a read of a whole buffer. Large reads go to the stream directly.
bool InputFile::ReadAt(std::uint64_t position, std::span<std::uint8_t> out) const {
  constexpr std::size_t WindowSize = 1 << 16;
  if (position > size_ || out.size() > size_ - position) return false;
  if (out.size() >= WindowSize) return ReadFromStream(position, out);
  if (position < windowStart_ || position + out.size() > windowStart_ + window_.size()) {
    window_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(WindowSize, size_ - position)));
    windowStart_ = position;
    if (!ReadFromStream(position, window_)) {
      window_.clear();  // a file cut short since it was opened: the read alone may still work
      return ReadFromStream(position, out);
    }
  }
  std::copy_n(window_.begin() + static_cast<std::ptrdiff_t>(position - windowStart_), out.size(), out.begin());
  return true;
}

bool InputFile::ReadFromStream(std::uint64_t position, std::span<std::uint8_t> out) const {
  stream_.clear();
  stream_.seekg(static_cast<std::streamoff>(position));
  stream_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return stream_.gcount() == static_cast<std::streamsize>(out.size());
}

SequentialFile::SequentialFile(const std::filesystem::path& path, std::uint64_t expectedSize)
    : path_(path), expectedSize_(expectedSize) {
  errno = 0;
#ifdef _WIN32
  stream_.open(path, std::ios::binary);
  if (!stream_) throw FileError(Utf8FromPath(path), "open", errno);
#else
  do {
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) throw FileError(Utf8FromPath(path), "open", errno);
#endif
}

SequentialFile::~SequentialFile() {
#ifndef _WIN32
  ::close(descriptor_);
#endif
}

std::size_t SequentialFile::Read(std::span<std::uint8_t> out) {
  if (ended_ || out.empty()) return 0;
#ifdef _WIN32
  stream_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  if (stream_.bad()) throw FileError(Utf8FromPath(path_), "read", errno);
  const auto got = static_cast<std::size_t>(stream_.gcount());
#else
  ssize_t result;
  do {
    result = ::read(descriptor_, out.data(), out.size());
  } while (result < 0 && errno == EINTR);
  if (result < 0) throw FileError(Utf8FromPath(path_), "read", errno);
  const auto got = static_cast<std::size_t>(result);
#endif
  read_ += got;
  ended_ = got == 0 || (got < out.size() && read_ == expectedSize_);
  return got;
}

OutputFile::OutputFile(std::filesystem::path path, OutputKind kind) : path_(std::move(path)), kind_(kind) {
  errno = 0;
  if (path_ == "-") {
    stream_ = &BinaryStandardOutput();
    scratchFolder_ = std::filesystem::temp_directory_path();
  } else if (IsReplacedAtomically(path_)) {
    scratchFolder_ = path_.parent_path().empty() ? std::filesystem::path(".") : path_.parent_path();
    std::error_code unsupported;
    unnamed_ = platform::UnnamedFile::Create(Utf8FromPath(scratchFolder_), unsupported);
    if (unnamed_) return;
    temporaryPath_ = UnusedPathBeside(path_, "partial");
    file_.open(temporaryPath_, std::ios::binary | std::ios::out | std::ios::trunc);
  } else {
    scratchFolder_ = std::filesystem::temp_directory_path();
    file_.open(path_, std::ios::binary | std::ios::out);
  }
  if (!*stream_) throw FileError(Utf8FromPath(path_), "create", errno);
}

OutputFile::~OutputFile() {
  if (committed_ || temporaryPath_.empty()) return;
  file_.close();
  std::error_code ignored;
  std::filesystem::remove(temporaryPath_, ignored);
}

void OutputFile::Write(std::span<const std::uint8_t> bytes) {
  if (unnamed_) return WriteUnnamed(bytes);
  errno = 0;
  stream_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!*stream_) throw FileError(Utf8FromPath(path_), "write", errno);
}

void OutputFile::WriteUnnamed(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t GatheredBytes = std::size_t{1} << 20;
  if (unnamedPending_.size() + bytes.size() > GatheredBytes) FlushUnnamed();
  if (bytes.size() < GatheredBytes) {
    if (unnamedPending_.capacity() < GatheredBytes) unnamedPending_.reserve(GatheredBytes);
    unnamedPending_.insert(unnamedPending_.end(), bytes.begin(), bytes.end());
    return;
  }
  if (const std::error_code error = unnamed_->Write(bytes)) throw FileError(Utf8FromPath(path_), "write", error);
}

void OutputFile::FlushUnnamed() {
  if (unnamedPending_.empty()) return;
  const std::error_code error = unnamed_->Write(unnamedPending_);
  unnamedPending_.clear();
  if (error) throw FileError(Utf8FromPath(path_), "write", error);
}

// The complete file gets its name: directly when the name is free, else a free name beside
// it first, renamed over the old file, so that the name never shows a partial file.
void OutputFile::CommitUnnamed() {
  FlushUnnamed();
  std::error_code error;
  if (kind_ == OutputKind::Program) error = unnamed_->MakeExecutable();
  if (error) throw FileError(Utf8FromPath(path_), "create", error);
  if (!IsReplacedAtomically(path_)) throw ToolError(Utf8FromPath(path_) + " changed while it was being written");
  error = unnamed_->Link(Utf8FromPath(path_));
  if (!error) {
    committed_ = true;
    return;
  }
  if (error != std::errc::file_exists) throw FileError(Utf8FromPath(path_), "create", error);
  const std::filesystem::path beside = UnusedPathBeside(path_, "partial");
  error = unnamed_->Link(Utf8FromPath(beside));
  if (error) throw FileError(Utf8FromPath(path_), "create", error);
  if (!IsReplacedAtomically(path_)) error = std::make_error_code(std::errc::file_exists);
  if (!error) std::filesystem::rename(beside, path_, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(beside, ignored);
    throw FileError(Utf8FromPath(path_), "create", error);
  }
  committed_ = true;
}

void OutputFile::Commit() {
  if (unnamed_) return CommitUnnamed();
  errno = 0;
  stream_->flush();
  if (!*stream_) throw FileError(Utf8FromPath(path_), "write", errno);
  if (temporaryPath_.empty()) {
    if (file_.is_open()) file_.close();
    if (file_.fail()) throw FileError(Utf8FromPath(path_), "write", errno);
    committed_ = true;
    return;
  }
  file_.close();
  if (file_.fail()) throw FileError(Utf8FromPath(path_), "write", errno);
  std::error_code error;
  if (kind_ == OutputKind::Program) {
    std::filesystem::permissions(temporaryPath_,
                                 std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add, error);
  }
  // Checked again: what appeared at the name meanwhile is not renamed over unless it is a
  // regular file.
  if (!IsReplacedAtomically(path_)) throw ToolError(Utf8FromPath(path_) + " changed while it was being written");
  std::filesystem::rename(temporaryPath_, path_, error);
  if (error) throw FileError(Utf8FromPath(path_), "create", error);
  committed_ = true;
}

ScratchFile::ScratchFile(const std::filesystem::path& folder)
    : path_(UnusedPathBeside(folder / "lzsfx", "spool")), folder_(folder) {
  errno = 0;
  stream_.open(path_, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!stream_) Fail("create temporary data", errno);
  // POSIX systems keep an open file whose name is gone; Windows refuses, and the name
  // stays until the destructor.
  std::error_code error;
  named_ = !std::filesystem::remove(path_, error);
}

void ScratchFile::Fail(std::string_view action, int errorNumber) const {
  throw FileError(Utf8FromPath(folder_), std::string(action) + " there", errorNumber ? errorNumber : EIO);
}

void ScratchFile::Write(std::span<const std::uint8_t> bytes) {
  errno = 0;
  if (reading_) {
    stream_.seekp(0, std::ios::end);  // the writes go on at the end
    reading_ = false;
  }
  stream_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!stream_) Fail("write temporary data", errno);
}

// Reads that follow one another (the spool read back stream by stream) move the position
// once each; the move back to the end waits for the next write.
void ScratchFile::ReadAt(std::uint64_t position, std::span<std::uint8_t> out) {
  errno = 0;
  if (!reading_) {
    stream_.flush();
    if (!stream_) Fail("write temporary data", errno);
    reading_ = true;
  }
  stream_.seekg(static_cast<std::streamoff>(position));
  stream_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  const bool complete = stream_.gcount() == static_cast<std::streamsize>(out.size());
  stream_.clear();
  if (!complete) Fail("read back temporary data", errno);
}

ScratchFile::~ScratchFile() {
  stream_.close();
  if (!named_) return;
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

}  // namespace lzsfx::tool
