#pragma once
// Paints the screen model on a VT/xterm-compatible terminal. Pure: builds the
// bytes to send and never writes them itself.

#include <string>

#include "common/screen.h"

namespace common {

// The bytes that bring a terminal from showing `shown` to showing `now`: only
// changed cells are sent; `shown` null means the terminal's contents are
// unknown and everything is sent. The result hides the cursor while it
// paints and ends with the cursor placed, shaped and shown as `now` says.
// The 80x25 screen sits at the terminal's top-left.
std::string RenderFrame(const Screen& now, const Screen* shown);

// The bytes that show a one-line request for a larger window on a terminal
// of `rows` x `columns` that is smaller than 80x25.
std::string RenderTooSmall(int rows, int columns);

// The bytes that give the terminal back: colours reset, cursor visible in
// the terminal's own shape, placed below the screen's writing position.
std::string RenderRestore();

}  // namespace common
