#include "quarlen/stream_lines.h"

#include <string_view>

namespace quarlen {

// The lines are looked for only after a line end, so a long line costs one
// pass.
std::optional<std::string> StreamLineSource::ReadLine() {
  constexpr std::size_t kByteReads = 4096;
  char buffer[4096];
  const bool terminal = Terminal();
  bool line_end_read = true;
  for (;;) {
    if (line_end_read || at_end_) {
      if (auto line = lines_.Next(at_end_)) {
        line_read_ = 0;
        return line;
      }
    }
    if (at_end_) return std::nullopt;
    const std::size_t step = terminal || line_read_ >= kByteReads ? sizeof buffer : 1;
    const std::size_t got = ReadSome(buffer, step);
    if (got == 0) {
      at_end_ = true;
    } else {
      const std::string_view bytes(buffer, got);
      lines_.Append(bytes);
      line_read_ += bytes.size();
      line_end_read = bytes.find_first_of("\r\n") != std::string_view::npos;
    }
  }
}

}  // namespace quarlen
