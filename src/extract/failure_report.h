// The top-level failure report: the one message box that a failure escaping the run ends
// in. Caption and pattern are the run-time texts 65439 and 65438; the pattern's five
// directives take, in order, the failure's class name, the program's file name (after
// the last '\', at most 63 characters), the code address at which the failure arose (at
// least eight upper-case hexadecimal digits), the message, and "." unless the message is
// empty or already ends with ".".
//
// A processor fault ends in the same report: the platform's last-chance handler describes
// it as a FaultRecord.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/failure.h"
#include "common/text.h"

namespace lzsfx {

// A processor fault as the system reports it. For an access violation, the kind of access
// (0 read, 1 write, 8 execution of data) and the address accessed.
struct FaultRecord {
  std::uint32_t code = 0;
  const void* address = nullptr;  // of the faulting instruction
  std::uint32_t accessKind = 0;
  const void* accessedAddress = nullptr;
};

inline constexpr std::uint32_t AccessViolationCode = 0xC0000005;  // EXCEPTION_ACCESS_VIOLATION

// The class name and message under which a fault is reported: "EAccessViolation" with
// "Access violation at address 0040102A. Write of address 00000000", any other fault
// "EExternalException" with "External exception C0000094".
struct FaultDescription {
  Text className;
  Text message;
};
FaultDescription DescribeFault(const FaultRecord& fault);

inline constexpr std::size_t MaxReportedProgramNameLength = 63;  // characters

// The pattern filled in; "%%" gives '%', and an unknown directive stays as written.
Text FormatFailureReport(std::string_view pattern, std::string_view className, std::string_view programPath,
                                const void* address, std::string_view message);

// Shows the report of a failure: no owner window, task-modal, stop icon (0x2010). The
// program entry installs it as the failure handler (common/failure.h). A damaged installer
// (EDamagedInstaller) gets ShowDamagedInstallerMessage instead: it is no failure of ours.
void ShowFailureReport(FailureClass failureClass, std::string_view message, const void* address);

// The one message of a damaged or incomplete installer: run-time text DamagedInstaller
// (what happened, the likely cause, what to do), caption DamagedInstallerCaption, a stop
// icon and an OK button. detail, what is damaged, goes only to an unattended run's log.
void ShowDamagedInstallerMessage(std::string_view detail);

// Shows the report of a fault, at the fault's address.
void ShowFaultReport(const FaultRecord& fault);

}  // namespace lzsfx
