#pragma once
// The console's contract, one table for every host: keys typed as the
// host's keyboard sends them come out of ReadKey as the same keys, and
// cells of the screen model come out on the window as the same glyphs in
// the same colours. Each host's test gives a rig over its real console
// (tests/host/posix_console_contract_test.cc: a pseudo-terminal;
// tests/host/windows_console_contract_test.cc: the console's input
// records and cells); a new host adds tests/host/NAME_console_contract_test.cc.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

#include "common/console.h"
#include "common/console_key_events.h"
#include "common/keys.h"

namespace testing_support {

// One key, as each host's keyboard sends it.
struct ContractKey {
  const char* name;
  std::string_view terminal_bytes;  // what a terminal sends for it
  common::ConsoleKeyEvent event;    // the key-down event of a console
  common::Key want;
};

inline constexpr std::uint32_t kCtrl = common::kLeftCtrlPressed;
inline constexpr std::uint32_t kShift = common::kShiftPressed;
inline constexpr std::uint32_t kEnhanced = common::kEnhancedKey;

inline const ContractKey kContractKeys[] = {
    {"a", "a", {0x41, u'a', 0}, common::CharKey('a')},
    {"Shift+A", "A", {0x41, u'A', kShift}, common::CharKey('A')},
    {"digit", "7", {0x37, u'7', 0}, common::CharKey('7')},
    {"e acute (code page 437 0x82)", "\xc3\xa9", {0x45, u'\u00e9', 0}, common::CharKey(0x82)},
    {"Enter", "\r", {common::kVkReturn, u'\r', 0}, common::NamedKey(common::KeyCode::kEnter)},
    {"Backspace",
     "\x7f",
     {common::kVkBack, u'\b', 0},
     common::NamedKey(common::KeyCode::kBackspace)},
    {"Tab", "\t", {common::kVkTab, u'\t', 0}, common::NamedKey(common::KeyCode::kTab)},
    {"Ctrl+C", "\x03", {0x43, u'\x03', kCtrl}, common::CtrlKey('C')},
    {"Ctrl+X", "\x18", {0x58, u'\x18', kCtrl}, common::CtrlKey('X')},
    {"Left", "\x1b[D", {common::kVkLeft, 0, kEnhanced}, common::NamedKey(common::KeyCode::kLeft)},
    {"Up", "\x1b[A", {common::kVkUp, 0, kEnhanced}, common::NamedKey(common::KeyCode::kUp)},
    {"Home", "\x1b[H", {common::kVkHome, 0, kEnhanced}, common::NamedKey(common::KeyCode::kHome)},
    {"Delete",
     "\x1b[3~",
     {common::kVkDelete, 0, kEnhanced},
     common::NamedKey(common::KeyCode::kDelete)},
    {"Page Down",
     "\x1b[6~",
     {common::kVkNext, 0, kEnhanced},
     common::NamedKey(common::KeyCode::kPageDown)},
    {"Ctrl+Right",
     "\x1b[1;5C",
     {common::kVkRight, 0, kCtrl | kEnhanced},
     common::NamedKey(common::KeyCode::kCtrlRight)},
    {"F1", "\x1bOP", {common::kVkF1, 0, 0}, common::Key{common::KeyCode::kFunction, 1}},
    {"F12", "\x1b[24~", {common::kVkF12, 0, 0}, common::Key{common::KeyCode::kFunction, 12}},
};

// One cell of the model, and what the window shows in it: the glyph as a
// Unicode code point and the colours as palette numbers (0 black, 1 blue,
// 4 red, 8 dark grey, 15 bright white).
struct ContractCell {
  const char* name;
  int row;
  int column;
  std::uint8_t ch;  // code page 437
  int fg;
  int bg;
  char32_t glyph;
};

inline const ContractCell kContractCells[] = {
    {"letter, bright white on magenta", 1, 1, 'A', 15, 5, U'A'},
    {"double-line corner", 2, 40, 0xC9, 15, 5, U'\u2554'},
    {"blue on red, palette order", 3, 2, 'x', 1, 4, U'x'},
    {"dark grey on light grey", 4, 3, 0xB0, 8, 7, U'\u2591'},
    {"control byte 27 is its glyph", 5, 4, 0x1B, 14, 0, U'\u2190'},
    {"byte 0 is a blank", 6, 5, 0x00, 2, 1, U' '},
    {"byte 127", 7, 6, 0x7F, 7, 0, U'\u2302'},
    {"code page letter", 12, 79, 0x82, 11, 3, U'\u00e9'},
    {"last column", 24, 80, 0xBB, 15, 5, U'\u2557'},
    {"the last cell", 25, 80, 0xBC, 15, 5, U'\u255d'},
};

// What a cell of the window shows.
struct ShownCell {
  char32_t glyph = U' ';
  int fg = -1;
  int bg = -1;
  bool operator==(const ShownCell&) const = default;
};

inline void PrintTo(const ShownCell& cell, std::ostream* os) {
  *os << "U+" << std::hex << static_cast<std::uint32_t>(cell.glyph) << std::dec << " in " << cell.fg
      << " on " << cell.bg;
}

// A host's real console over a window of 80x25 that the test owns.
class ConsoleRig {
 public:
  virtual ~ConsoleRig() = default;
  virtual common::Console& console() = 0;
  // Types `key` as the host's keyboard sends it.
  virtual void Type(const ContractKey& key) = 0;
  // What the window shows at (row, column), from 1, after the last Show.
  virtual ShownCell CellAt(int row, int column) = 0;
};

// Each key typed alone, then all of them typed before one read begins.
inline void ExpectContractKeys(ConsoleRig& rig) {
  for (const ContractKey& key : kContractKeys) {
    SCOPED_TRACE(key.name);
    rig.Type(key);
    EXPECT_EQ(std::optional(key.want), rig.console().ReadKey());
  }
  for (const ContractKey& key : kContractKeys) rig.Type(key);
  for (const ContractKey& key : kContractKeys) {
    SCOPED_TRACE(key.name);
    EXPECT_EQ(std::optional(key.want), rig.console().ReadKey());
  }
}

// Every cell of the table written on the model, then shown exactly: once
// on a window whose contents are unknown (a whole frame), once more as
// changes to a frame shown.
inline void ExpectContractCells(ConsoleRig& rig) {
  common::Screen& model = rig.console().screen();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "whole frame" : "changes");
    model.SetColors(7, 0, 7);
    model.Clear();
    if (pass == 1) rig.console().Show(true);
    for (const ContractCell& cell : kContractCells) {
      model.SetPosition(cell.row, cell.column);
      model.SetColors(cell.fg, cell.bg, 7);
      model.WriteChar(cell.ch);
    }
    model.SetPosition(1, 1);
    rig.console().Show(true);
    for (const ContractCell& cell : kContractCells) {
      SCOPED_TRACE(cell.name);
      EXPECT_EQ((ShownCell{cell.glyph, cell.fg, cell.bg}), rig.CellAt(cell.row, cell.column));
    }
    EXPECT_EQ((ShownCell{U' ', 7, 0}), rig.CellAt(10, 10)) << "a cleared cell";
  }
}

}  // namespace testing_support
