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
// of `rows` x `columns` that is smaller than 80x25: the window cleared and
// "Please enlarge the window to 80x25 (now COLUMNSxROWS)" centred on its
// middle row, or where that is too wide "Need 80x25, now COLUMNSxROWS", cut
// to the width. The cursor is left hidden. After it the
// terminal's contents are unknown: the next frame must be a full one.
std::string RenderTooSmall(int rows, int columns);

// The bytes that give the terminal back: colours reset, the terminal's
// default cursor shape, cursor visible. The cursor is not moved: the last
// frame left it at the writing position, where the user expects it.
std::string RenderRestore();

}  // namespace common
