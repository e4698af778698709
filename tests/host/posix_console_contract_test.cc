// The console's contract (tests/support/console_contract.h) against the
// POSIX console over a pseudo-terminal: keys are typed as terminal bytes
// at its far end, and the painted bytes are read there by a small model of
// a terminal that knows the sequences the renderer sends.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/posix_console.h"
#include "host/posix_session.h"
#include "host/posix_tty.h"
#include "tests/support/console_contract.h"
#include "tests/support/pseudo_terminal.h"

namespace testing_support {
namespace {

// The 80x25 cells of a terminal fed the bytes a frame sends: cursor moves
// (CUP), colours (SGR), the erase of the window and UTF-8 text. Other
// sequences (the cursor's visibility and shape, saving it) change no cell.
class TerminalCells {
 public:
  TerminalCells() { Erase(); }

  void Feed(std::string_view bytes) {
    for (const char c : bytes) Take(static_cast<unsigned char>(c));
  }
  ShownCell at(int row, int column) const { return cells_[Index(row, column)]; }

 private:
  static std::size_t Index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * 80 + column - 1);
  }
  void Erase() { cells_.fill(ShownCell{U' ', -1, -1}); }

  void Take(unsigned char byte) {
    if (state_ == State::kEsc) {
      state_ = byte == '[' ? State::kCsi : State::kText;
      sequence_.clear();
      return;
    }
    if (state_ == State::kCsi) {
      if (byte < 0x40) {
        sequence_ += static_cast<char>(byte);
      } else {
        Control(static_cast<char>(byte));
        state_ = State::kText;
      }
      return;
    }
    if (byte == 0x1b) {
      state_ = State::kEsc;
    } else if (byte == '\r') {
      column_ = 1;
    } else if (byte == '\n') {
      row_ = std::min(row_ + 1, 25);
    } else if (byte >= 0x20) {
      Text(byte);
    }
  }

  void Text(unsigned char byte) {
    if (byte >= 0xC0) {
      glyph_ = byte & (byte >= 0xE0 ? 0x0F : 0x1F);
      more_ = byte >= 0xE0 ? 2 : 1;
      return;
    }
    if (byte >= 0x80) {
      glyph_ = (glyph_ << 6) | (byte & 0x3F);
      if (--more_ > 0) return;
    } else {
      glyph_ = byte;
    }
    if (row_ <= 25 && column_ <= 80) cells_[Index(row_, column_)] = {glyph_, fg_, bg_};
    ++column_;
  }

  // The numbers of the sequence; empty ones are 0.
  std::vector<int> Numbers() const {
    std::vector<int> numbers{0};
    for (const char c : sequence_) {
      if (c == ';') {
        numbers.push_back(0);
      } else if (c >= '0' && c <= '9') {
        numbers.back() = numbers.back() * 10 + (c - '0');
      }
    }
    return numbers;
  }

  void Control(char final_byte) {
    if (!sequence_.empty() && (sequence_[0] == '?' || sequence_.back() == ' ')) return;
    const std::vector<int> n = Numbers();
    if (final_byte == 'H') {
      row_ = n[0] == 0 ? 1 : n[0];
      column_ = n.size() < 2 || n[1] == 0 ? 1 : n[1];
    } else if (final_byte == 'J' && n[0] == 2) {
      Erase();
    } else if (final_byte == 'm') {
      for (const int code : n) Colour(code);
    }
  }

  void Colour(int code) {
    // SGR numbers the colours red before blue; the palette blue before red.
    static constexpr int kPaletteOfSgr[] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (code == 0) {
      fg_ = bg_ = -1;
    } else if (code >= 30 && code <= 37) {
      fg_ = kPaletteOfSgr[code - 30];
    } else if (code >= 90 && code <= 97) {
      fg_ = kPaletteOfSgr[code - 90] + 8;
    } else if (code >= 40 && code <= 47) {
      bg_ = kPaletteOfSgr[code - 40];
    } else if (code >= 100 && code <= 107) {
      bg_ = kPaletteOfSgr[code - 100] + 8;
    }
  }

  enum class State { kText, kEsc, kCsi };
  State state_ = State::kText;
  std::string sequence_;
  std::array<ShownCell, 80 * 25> cells_;
  int row_ = 1;
  int column_ = 1;
  int fg_ = -1;
  int bg_ = -1;
  char32_t glyph_ = 0;
  int more_ = 0;
};

class PtyRig : public ConsoleRig {
 public:
  PtyRig() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int slave = -1;
    if (!OpenPseudoTerminal(&master_, &slave, &size)) return;
    tty_ = common::Tty::FromDescriptor(slave);
    session_ = std::make_unique<common::TerminalSession>(tty_.get(),
                                                         common::TerminalSession::Mode::kRawKeys);
    console_ = std::make_unique<common::TerminalConsole>(tty_.get(), *session_);
  }
  ~PtyRig() override {
    console_.reset();
    session_.reset();
    tty_.reset();
    if (master_ >= 0) close(master_);
  }
  bool open() const { return console_ != nullptr; }

  common::Console& console() override { return *console_; }

  // Waits (up to a few seconds) until the console's end can read what was
  // typed: the pseudo-terminal hands it on asynchronously, and a sequence
  // cut by a slow delivery would read as a pause.
  void Type(const ContractKey& key) override {
    const std::string_view bytes = key.terminal_bytes;
    int before = 0;
    ioctl(tty_->fd(), FIONREAD, &before);
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(master_, bytes.data(), bytes.size()));
    for (int i = 0; i < 5000; ++i) {
      int ready = 0;
      if (ioctl(tty_->fd(), FIONREAD, &ready) != 0 ||
          ready >= before + static_cast<int>(bytes.size())) {
        return;
      }
      usleep(1000);
    }
  }

  ShownCell CellAt(int row, int column) override {
    pollfd p{master_, POLLIN, 0};
    char buffer[65536];
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      terminal_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    return terminal_.at(row, column);
  }

 private:
  int master_ = -1;
  std::unique_ptr<common::Tty> tty_;
  std::unique_ptr<common::TerminalSession> session_;
  std::unique_ptr<common::TerminalConsole> console_;
  TerminalCells terminal_;
};

TEST(PosixConsoleContractTest, KeysInAreTheTableKeys) {
  PtyRig rig;
  ASSERT_TRUE(rig.open());
  ExpectContractKeys(rig);
}

TEST(PosixConsoleContractTest, CellsOutAreTheTableCells) {
  PtyRig rig;
  ASSERT_TRUE(rig.open());
  ExpectContractCells(rig);
}

}  // namespace
}  // namespace testing_support
