#include "fixer/fatal_report.h"

#include <thread>

#include "fixer/files.h"

namespace fixer {
namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kModuleField = "FIXER   ";
constexpr std::string_view kKeyRequest = "Hit any key to return to system";
constexpr std::string_view kBreakText = "*Break*";
// The busy pause of 200 x 1000 idle steps before the key request, as a time.
constexpr std::chrono::milliseconds kPause{200};

struct MessageEntry {
  ErrorCode code;
  std::string_view message;
};

constexpr MessageEntry kMessages[] = {
    {ErrorCode::kIllegalFunctionCall, "Illegal function call"},
    {ErrorCode::kOverflow, "Overflow"},
    {ErrorCode::kOutOfMemory, "Out of memory"},
    {ErrorCode::kTypeMismatch, "Type mismatch"},
    {ErrorCode::kOutOfStringSpace, "Out of string space"},
    {ErrorCode::kDeviceFault, "Device fault"},
    {ErrorCode::kBadFileNameOrNumber, "Bad file name or number"},
    {ErrorCode::kFileNotFound, "File not found"},
    {ErrorCode::kDeviceIoError, "Device I/O error"},
    {ErrorCode::kDiskFull, "Disk full"},
    {ErrorCode::kInputPastEnd, "Input past end of file"},
    {ErrorCode::kBadFileName, "Bad file name"},
    {ErrorCode::kTooManyFiles, "Too many files"},
    {ErrorCode::kDeviceUnavailable, "Device unavailable"},
    {ErrorCode::kPermissionDenied, "Permission denied"},
    {ErrorCode::kDiskNotReady, "Disk not ready"},
    {ErrorCode::kDiskMediaError, "Disk-media error"},
    {ErrorCode::kPathFileAccessError, "Path/File access error"},
    {ErrorCode::kPathNotFound, "Path not found"},
    {ErrorCode::kUnprintable, "Unprintable error"},
};

void AppendHex4(std::string& out, std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) {
    out.push_back(kDigits[(value >> shift) & 0xF]);
  }
}

// Where the report goes: standard output when it is redirected, else the
// screen model. On the screen each character keeps the colours of the cell
// it lands in, the way the console's own character output leaves the
// attributes of the screen alone. A CR goes to column 1 of the row, a LF to
// the next row (scrolling rows 1 to 24 as any line end does, the new row in
// the colours of the cell the position stood on).
class ReportOutput {
 public:
  explicit ReportOutput(common::Console& console)
      : console_(console), redirected_(console.output_redirected()) {}

  void Write(std::string_view bytes) {
    if (redirected_) {
      console_.WriteStandardOutput(bytes);
      return;
    }
    common::Screen& screen = console_.screen();
    for (char c : bytes) {
      if (c == '\r') {
        screen.SetPosition(screen.row(), 1);
      } else if (c == '\n') {
        TakeColoursAt(screen, screen.row(), screen.pending() ? common::kColumns : screen.column());
        screen.LineEnd();
      } else {
        if (screen.pending()) screen.LineEnd();
        TakeColoursAt(screen, screen.row(), screen.column());
        screen.WriteChar(static_cast<std::uint8_t>(c));
      }
    }
  }

  void Show() {
    if (!redirected_) console_.Show(true);
  }

  // A report line drawn on the screen is also kept as a plain line for the
  // end of the run, in case the window cannot show the screen then.
  void KeepForTheEnd(std::string_view line) {
    if (redirected_) return;
    end_lines_ += line;
    end_lines_ += kLineBreak;
    console_.SetEndLines(end_lines_);
  }

 private:
  static void TakeColoursAt(common::Screen& screen, int row, int column) {
    const common::Cell& cell = screen.at(row, column);
    screen.SetColors(cell.fg, cell.bg, 0);
  }

  common::Console& console_;
  bool redirected_;
  std::string end_lines_;
};

void WriteReportLine(ReportOutput& out, ErrorCode code, Address address) {
  const std::string line = FormatFatalReport(code, address);
  out.Write(kLineBreak);
  out.Write(line);
  out.Write(kLineBreak);
  out.KeepForTheEnd(line);
}

}  // namespace

std::string_view ErrorMessage(ErrorCode code) {
  for (const MessageEntry& entry : kMessages) {
    if (entry.code == code) return entry.message;
  }
  return "Unprintable error";
}

Address AddressOf(const SourcePlace& place) {
  // FNV-1a, 32 bits, over "<base name>:<line>".
  std::uint32_t hash = 2166136261u;
  auto feed = [&hash](std::string_view text) {
    for (char c : text) {
      hash ^= static_cast<std::uint8_t>(c);
      hash *= 16777619u;
    }
  };
  feed(place.base_name());
  feed(":");
  feed(std::to_string(place.line()));
  return Address{static_cast<std::uint16_t>(hash >> 16),
                 static_cast<std::uint16_t>(hash & 0xFFFFu)};
}

std::string FormatFatalReport(ErrorCode code, Address address) {
  std::string line(ErrorMessage(code));
  line += " in ";
  line += "module ";
  line += kModuleField;
  line += " at address ";
  AppendHex4(line, address.segment);
  line += ':';
  AppendHex4(line, address.offset);
  return line;
}

std::string EarlyFailureReport() {
  std::string report(kLineBreak);
  report += ErrorMessage(ErrorCode::kOutOfMemory);
  report += kLineBreak;
  return report;
}

int FatalReport(Context& context, const FatalError& error) {
  return FatalReport(context, error, kPause);
}

int FatalReport(Context& context, const FatalError& error, std::chrono::milliseconds pause) {
  common::Console& console = context.console;
  ReportOutput out(console);
  // A line being written to a file is abandoned: its bytes stay wherever the
  // write had got to, and the report goes to the console all the same.
  if (error.code() == ErrorCode::kBreak) {
    console.DiscardTypeAhead();
    out.Write(kBreakText);
  } else {
    WriteReportLine(out, error.code(), AddressOf(error.place()));
  }
  // Closing writes out what is buffered; a write-out that fails is reported
  // as a line of its own, from here.
  const Address close_address = AddressOf(SourcePlace::current());
  for (ErrorCode code : context.files.CloseAllForReport()) {
    WriteReportLine(out, code, close_address);
  }
  if (!console.input_redirected() && !console.output_redirected()) {
    out.Write(kLineBreak);
    out.Write(kKeyRequest);
    out.Show();
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    console.DiscardTypeAhead();
    (void)console.ReadKey();
    out.Write(kLineBreak);
  }
  out.Show();
  return kFatalExitStatus;
}

}  // namespace fixer
