// Files as the builder sees them: paths given as UTF-8, random access to an
// input file, and an output that appears under its final name only once it is complete.
// Portable: std::filesystem and standard streams; POSIX descriptors where there are, for
// reading a file through (SequentialFile).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/tool_error.h"
#include "image/stub_image.h"
#include "platform/unnamed_file.h"

namespace lzsfx::tool {

// Paths travel through the tool as UTF-8 text (what is printed, and what code pages convert).
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// The program's arguments after its name, in UTF-8 on every system: Windows gives them
// wide (GetCommandLineW), as the ANSI argument vector cannot name a file in another script.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// An argument (UTF-8, from ProgramArguments or a response file) as a path, or as the UTF-8
// text that is shown and stored.
std::filesystem::path PathFromArgument(const std::string& argument);
std::string ArgumentToUtf8(const std::string& argument);

// A file opened for reading by position. Throws ToolError when it cannot be opened.
class InputFile final : public ByteSource {
 public:
  explicit InputFile(const std::filesystem::path& path);
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t position, std::span<std::uint8_t> out) const override;
  const std::filesystem::path& Path() const { return path_; }

 private:
  bool ReadFromStream(std::uint64_t position, std::span<std::uint8_t> out) const;

  std::filesystem::path path_;
  mutable std::ifstream stream_;
  std::uint64_t size_ = 0;
  mutable std::vector<std::uint8_t> window_;  // bytes from windowStart_ on, read ahead
  mutable std::uint64_t windowStart_ = 0;
};

// A file read once from start to end, as the builder compresses it. On POSIX systems it
// is read straight from its descriptor: a read that stops short at the size the file was
// expected to have is its end, without one more call to hear so (with many small files
// that call is a good part of the reading). A file that has grown still shows: its reads
// go past the expected size. Throws ToolError naming the file.
class SequentialFile {
 public:
  SequentialFile(const std::filesystem::path& path, std::uint64_t expectedSize);
  ~SequentialFile();
  SequentialFile(const SequentialFile&) = delete;
  SequentialFile& operator=(const SequentialFile&) = delete;
  // Up to out.size() bytes; 0 at the end.
  std::size_t Read(std::span<std::uint8_t> out);

 private:
  std::filesystem::path path_;
  std::uint64_t expectedSize_;
  std::uint64_t read_ = 0;
  bool ended_ = false;
#ifdef _WIN32
  std::ifstream stream_;
#else
  int descriptor_ = -1;
#endif
};

enum class OutputKind { Data, Program };  // a Program becomes executable where that means something

// Where a command's result goes. A new name or a regular file is replaced atomically: the
// bytes go to a file without a name in its folder where the system can make one
// (platform/unnamed_file.h), so that nothing is left even after SIGKILL, else to a
// temporary file beside it; Commit names it and renames it into place, and an output that
// is never committed (a failure, an exception passing through) is removed. Whatever
// else the path names (a device such as /dev/null, a FIFO, a link, and "-" for standard
// output) receives the bytes directly and is never renamed over or removed. A folder is
// refused. Failures name the path, with the system's reason, never the temporary name.
class OutputFile {
 public:
  OutputFile(std::filesystem::path path, OutputKind kind);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::span<const std::uint8_t> bytes);
  void Commit();
  // Where scratch files of the same command belong: beside the output when it is replaced
  // atomically (the same file system), else the system's temporary folder.
  const std::filesystem::path& ScratchFolder() const { return scratchFolder_; }

 private:
  void CommitUnnamed();
  void WriteUnnamed(std::span<const std::uint8_t> bytes);
  void FlushUnnamed();

  std::filesystem::path path_;
  std::unique_ptr<platform::UnnamedFile> unnamed_;  // where the system makes one
  // Bytes for the unnamed file gathered into large writes: an installer of many small
  // files is written a stream at a time, one system call each otherwise.
  std::vector<std::uint8_t> unnamedPending_;
  std::filesystem::path temporaryPath_;  // otherwise; empty when the bytes go directly to path_
  std::filesystem::path scratchFolder_;
  std::ofstream file_;
  std::ostream* stream_ = &file_;
  OutputKind kind_;
  bool committed_ = false;
};

// A scratch file in a folder, for reading back what was written. Where the system allows
// it its name is removed as soon as it is open, so it never outlives the process, however
// that ends; elsewhere it is removed when this object ends. Failures name the folder, with
// the system's reason.
class ScratchFile {
 public:
  explicit ScratchFile(const std::filesystem::path& folder);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  void Write(std::span<const std::uint8_t> bytes);  // at the end
  // Exactly out.size() bytes of what was written, from a position counted from the start.
  void ReadAt(std::uint64_t position, std::span<std::uint8_t> out);

 private:
  [[noreturn]] void Fail(std::string_view action, int errorNumber) const;

  std::filesystem::path path_;
  std::filesystem::path folder_;
  std::fstream stream_;
  bool named_ = true;
  bool reading_ = false;  // the last access was a read: the position is not at the end
};

}  // namespace lzsfx::tool
