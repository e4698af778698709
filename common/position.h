#pragma once
// A place on a character screen, or a screen's size: rows and columns, both
// counted from 1.

namespace common {

struct Position {
  int row = 1;
  int column = 1;
  bool operator==(const Position&) const = default;
};

}  // namespace common
