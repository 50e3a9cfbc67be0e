/*
 * Turns a failure that escapes the run, or a processor fault, into one message box.
 * ShowFailureReport sends a damaged installer to its own message and every other class to
 * ShowReport. ShowReport loads the caption and pattern texts and fills the pattern through
 * FormatFailureReport. ShowFaultReport first turns the FaultRecord into a class name and message
 * with DescribeFault, then reports at the fault's own address.
 */
#include "extract/failure_report.h"

#include <array>
#include <cstdint>

#include "common/runtime_text.h"
#include "extract/user_messages.h"
#include "platform/system.h"

namespace lzsfx {
namespace {

constexpr std::size_t ResourceTextBufferSize = 256;  // bytes
constexpr std::size_t ProgramPathBufferSize = 260;  // bytes
constexpr std::size_t MinimumAddressDigits = 8;
constexpr std::uint32_t WriteAccess = 1;
constexpr std::uint32_t ExecuteAccess = 8;

// At least eight upper-case hexadecimal digits, as the report writes addresses.
Text HexText(std::uintmax_t value) {
  constexpr char Digits[] = "0123456789ABCDEF";
  Text text;
  // Pads with leading zeros up to eight digits and keeps going for wider values: 0x102A gives
  // "0000102A", and zero gives "00000000".
  while (value != 0 || text.size() < MinimumAddressDigits) {
    text.insert(0, 1, Digits[value & 0xF]);
    value >>= 4;
  }
  return text;
}

Text AddressText(const void* address) { return HexText(reinterpret_cast<std::uintptr_t>(address)); }

Text ProgramFileName(std::string_view programPath) {
  const std::size_t separator = programPath.rfind('\\');
  // A path without any '\' is taken whole; the name is then cut to at most 63 characters.
  if (separator != std::string_view::npos) programPath.remove_prefix(separator + 1);
  return Text(programPath.substr(0, MaxReportedProgramNameLength));
}

void ShowReport(std::string_view className, const void* address, std::string_view message) {
  const Text caption = platform::LoadStringResource(static_cast<unsigned>(RuntimeTextId::FailureCaption),
                                                           ResourceTextBufferSize);
  const Text pattern = platform::LoadStringResource(static_cast<unsigned>(RuntimeTextId::FailureReport),
                                                           ResourceTextBufferSize);
  const Text text =
      FormatFailureReport(pattern, className, platform::ProgramPath(ProgramPathBufferSize), address, message);
  TellUser(text, caption, platform::MbTaskModal | platform::MbIconError);
}

}  // namespace

Text FormatFailureReport(std::string_view pattern, std::string_view className, std::string_view programPath,
                                const void* address, std::string_view message) {
  const Text fileName = ProgramFileName(programPath);
  const Text addressText = AddressText(address);
  // For "Bad input" the fifth argument becomes "."; for "" or "Done." it stays empty, so no stop
  // is doubled.
  const bool needsStop = !message.empty() && message.back() != '.';
  const std::array<std::string_view, 5> arguments = {className, fileName, addressText, message, needsStop ? "." : ""};

  Text text;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // A '%' as the pattern's last character has no directive and is copied as is.
    const char directive = i + 1 < pattern.size() && pattern[i] == '%' ? pattern[i + 1] : '\0';
    if (directive == '%') {
      text += '%';
      ++i;
    } else if ((directive == 's' || directive == 'p') && next < arguments.size()) {
      text += arguments[next++];
      ++i;
    } else {
      text += pattern[i];
    }
  }
  return text;
}

FaultDescription DescribeFault(const FaultRecord& fault) {
  if (fault.code != AccessViolationCode) return {"EExternalException", "External exception " + HexText(fault.code)};
  // Any access kind other than write (1) or execute (8) is reported as a read.
  const char* access = fault.accessKind == WriteAccess ? "Write" : fault.accessKind == ExecuteAccess ? "Execute" : "Read";
  return {"EAccessViolation", "Access violation at address " + AddressText(fault.address) + ". " + access +
                                  " of address " + AddressText(fault.accessedAddress)};
}

void ShowFailureReport(FailureClass failureClass, std::string_view message, const void* address) {
  if (failureClass == FailureClass::EDamagedInstaller) {
    ShowDamagedInstallerMessage(message);
    return;
  }
  ShowReport(FailureClassName(failureClass), address, message);
}

void ShowDamagedInstallerMessage(std::string_view detail) {
  TellUser(RuntimeText(RuntimeTextId::DamagedInstaller), RuntimeText(RuntimeTextId::DamagedInstallerCaption),
           platform::MbIconError, detail);
}

void ShowFaultReport(const FaultRecord& fault) {
  const FaultDescription description = DescribeFault(fault);
  ShowReport(description.className, fault.address, description.message);
}

}  // namespace lzsfx
