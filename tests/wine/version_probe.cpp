// Reads a program's version information back the way Windows' Details tab does:
//   version_probe FILE [OUT]
// writes "Fixed=a.b.c.d/e.f.g.h" (file and product version numbers), then one line
// "Key=Value" per string of the first translation, to OUT (or stdout). The block and the
// keys are found with the ANSI calls (GetFileVersionInfoA, VerQueryValueA); the values are
// taken once more through the wide calls, so that non-ASCII text comes out as UTF-8
// whatever the ANSI code page. Exit code 1 when the file has no version information.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const Keys[] = {"FileVersion",     "ProductVersion", "CompanyName",     "ProductName",
                            "FileDescription", "LegalCopyright", "OriginalFilename"};

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

void Write(const char* path, const std::string& report) {
  FILE* out = path ? std::fopen(path, "wb") : stdout;
  if (out == nullptr) return;
  std::fwrite(report.data(), 1, report.size(), out);
  if (out != stdout) std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* file = argv[1];
  const char* output = argc > 2 ? argv[2] : nullptr;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(file, &handle);
  std::vector<char> ansi(size);
  if (size == 0 || !GetFileVersionInfoA(file, 0, size, ansi.data())) {
    Write(output, "no version information in " + std::string(file) + ", error " + std::to_string(GetLastError()) + "\n");
    return 1;
  }

  std::string report;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueA(ansi.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr) {
    char line[96];
    std::snprintf(line, sizeof line, "Fixed=%u.%u.%u.%u/%u.%u.%u.%u\n", unsigned{HIWORD(fixed->dwFileVersionMS)},
                  unsigned{LOWORD(fixed->dwFileVersionMS)}, unsigned{HIWORD(fixed->dwFileVersionLS)},
                  unsigned{LOWORD(fixed->dwFileVersionLS)}, unsigned{HIWORD(fixed->dwProductVersionMS)},
                  unsigned{LOWORD(fixed->dwProductVersionMS)}, unsigned{HIWORD(fixed->dwProductVersionLS)},
                  unsigned{LOWORD(fixed->dwProductVersionLS)});
    report += line;
  }
  struct Translation {
    WORD language, codePage;
  }* translation = nullptr;
  if (!VerQueryValueA(ansi.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof(Translation)) {
    return 1;
  }
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "\\StringFileInfo\\%04x%04x\\", translation->language, translation->codePage);

  const int wideFileSize = MultiByteToWideChar(CP_ACP, 0, file, -1, nullptr, 0);
  std::wstring wideFile(wideFileSize, L'\0');
  MultiByteToWideChar(CP_ACP, 0, file, -1, wideFile.data(), wideFileSize);
  std::vector<char> wide(GetFileVersionInfoSizeW(wideFile.c_str(), &handle));
  GetFileVersionInfoW(wideFile.c_str(), 0, static_cast<DWORD>(wide.size()), wide.data());

  for (const char* key : Keys) {
    char* value = nullptr;
    if (!VerQueryValueA(ansi.data(), (std::string(prefix) + key).c_str(), reinterpret_cast<void**>(&value), &length)) {
      continue;
    }
    wchar_t* wideValue = nullptr;
    const std::string widePath = std::string(prefix) + key;
    const std::wstring query(widePath.begin(), widePath.end());
    if (VerQueryValueW(wide.data(), query.c_str(), reinterpret_cast<void**>(&wideValue), &length) && wideValue) {
      report += std::string(key) + "=" + Utf8(wideValue) + "\n";
    }
  }
  Write(output, report);
  return 0;
}
