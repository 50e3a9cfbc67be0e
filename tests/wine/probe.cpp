// A small Windows program for the end-to-end runs of the Windows stub under wine.
//   wine_probe record OUT FILE...   (started by the stub from its archive) writes its own
//                                   command line, then per FILE one line "attributes
//                                   last-write-time" (hex, local YYYY-MM-DD hh:mm:ss);
//                                   relative paths are taken from the probe's directory;
//                                   for a FILE "!" the line says whether the probe's own folder
//                                   could be renamed ("moved", and it is moved back) or not ("held")
//   wine_probe exit CODE OUT FILE...  records as above, then ends with exit code CODE
//   wine_probe tempdir              prints GetTempPathA
//   wine_probe readbox CAPTION OUT  waits for a top-level window with that caption, writes
//                                   the texts of its static controls to OUT, presses its
//                                   default button, and exits 0 (1 if no such window came)
//   wine_probe control PREFIX ID    prints the screen position "x y" of the middle of control
//                                   ID in the top-level window whose caption starts with
//                                   PREFIX (for a click with xdotool); exits 1 without one.
//                                   It sends the window no message, so the window's program
//                                   may be frozen meanwhile.
// Every file is written under a temporary name and then renamed, so a reader never sees
// half of it.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int BoxWaitSteps = 600;  // of 50 ms each
constexpr DWORD BoxWaitStep = 50;  // ms

std::string Utf8(const wchar_t* text) {
  char buffer[4096] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
  return buffer;
}

void WriteAtomically(const std::string& path, const std::string& text) {
  const std::string part = path + ".part";
  FILE* file = std::fopen(part.c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  MoveFileExA(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::string DescribeFile(const char* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return "missing";
  FILETIME local{};
  SYSTEMTIME time{};
  FileTimeToLocalFileTime(&data.ftLastWriteTime, &local);
  FileTimeToSystemTime(&local, &time);
  char line[96];
  std::snprintf(line, sizeof line, "%02lX %04u-%02u-%02u %02u:%02u:%02u", data.dwFileAttributes & 0xFF, time.wYear,
                time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
  return line;
}

// Whether another program can rename the folder away: the stub holds its run's folders
// open against that from creation to cleanup.
std::string DescribeHold(std::string folder) {
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  const std::string away = folder + ".moved";
  // The probe's own current directory would hold it too.
  SetCurrentDirectoryA("C:\\");
  const bool moved = MoveFileA(folder.c_str(), away.c_str());
  if (moved) MoveFileA(away.c_str(), folder.c_str());
  SetCurrentDirectoryA(folder.c_str());
  return moved ? "moved" : "held";
}

// Writes the command line and a description of each file to out.
void Record(const char* out, int fileCount, char** files) {
  // Wide, so that a probe started under a name or in a folder of any script finds itself
  // and records its command line whole (in UTF-8).
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring wideDirectory(self);
  wideDirectory.erase(wideDirectory.rfind(L'\\') + 1);
  SetCurrentDirectoryW(wideDirectory.c_str());
  const std::string directory = Utf8(wideDirectory.c_str());
  std::string text = Utf8(GetCommandLineW()) + "\n";
  for (int i = 0; i < fileCount; ++i)
    text += (std::string(files[i]) == "!" ? DescribeHold(directory) : DescribeFile(files[i])) + "\n";
  WriteAtomically(out, text);
}

BOOL CALLBACK CollectStaticText(HWND control, LPARAM collected) {
  char className[32] = {};
  GetClassNameA(control, className, sizeof className);
  if (lstrcmpiA(className, "Static") == 0) {
    char text[1024] = {};
    GetWindowTextA(control, text, sizeof text);
    if (text[0] != '\0') *reinterpret_cast<std::string*>(collected) += std::string(text) + "\n";
  }
  return TRUE;
}

int ReadBox(const char* caption, const char* out) {
  HWND box = nullptr;
  for (int step = 0; step < BoxWaitSteps && box == nullptr; ++step) {
    box = FindWindowA(nullptr, caption);
    if (box == nullptr) Sleep(BoxWaitStep);
  }
  if (box == nullptr) return 1;
  std::string text;
  EnumChildWindows(box, CollectStaticText, reinterpret_cast<LPARAM>(&text));
  WriteAtomically(out, text);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  return 0;
}

struct CaptionSearch {
  std::string prefix;
  HWND found = nullptr;
};

BOOL CALLBACK FindByCaptionPrefix(HWND window, LPARAM search) {
  auto& wanted = *reinterpret_cast<CaptionSearch*>(search);
  char caption[256] = {};
  GetWindowTextA(window, caption, sizeof caption);
  if (std::string(caption).rfind(wanted.prefix, 0) != 0) return TRUE;
  wanted.found = window;
  return FALSE;
}

int PrintControlPosition(const char* captionPrefix, int id) {
  CaptionSearch search{captionPrefix};
  EnumWindows(FindByCaptionPrefix, reinterpret_cast<LPARAM>(&search));
  const HWND control = search.found != nullptr ? GetDlgItem(search.found, id) : nullptr;
  RECT rect{};
  if (control == nullptr || !GetWindowRect(control, &rect)) return 1;
  std::printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "record" && argc >= 3) {
    Record(argv[2], argc - 3, argv + 3);
    return 0;
  }
  if (mode == "exit" && argc >= 4) {
    Record(argv[3], argc - 4, argv + 4);
    return std::atoi(argv[2]);
  }
  if (mode == "tempdir") {
    char directory[MAX_PATH + 1] = {};
    GetTempPathA(sizeof directory, directory);
    std::printf("%s\n", directory);
    return 0;
  }
  if (mode == "readbox" && argc == 4) return ReadBox(argv[2], argv[3]);
  if (mode == "control" && argc == 4) return PrintControlPosition(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr,
               "usage: wine_probe record OUT FILE... | exit CODE OUT FILE... | tempdir | readbox CAPTION OUT | "
               "control PREFIX ID\n");
  return 2;
}
