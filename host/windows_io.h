#pragma once
// quarlen's files and standard input on Windows (quarlen/host_io.h).

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

#include "quarlen/host_io.h"
#include "quarlen/stream_lines.h"

namespace quarlen {

// Lines of a handle (standard input), as StreamLineSource reads them; from
// the console as UTF-16, turned into code page 437 whatever the console's
// input code page.
class HandleLineSource : public StreamLineSource {
 public:
  explicit HandleLineSource(HANDLE handle);

 protected:
  std::size_t ReadSome(char* buffer, std::size_t most) override;
  bool Terminal() const override { return console_; }

 private:
  HANDLE handle_;
  bool console_;
};

}  // namespace quarlen
