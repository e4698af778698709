/*
 * Replays short key scripts on a fresh line editor and compares what is left: the entry with its
 * cursor marked, the insert mode and the number of beeps. A script is turned into keys, the keys
 * are applied one by one, and the result is read back only after the last of them. Enter and
 * Ctrl+C, which end an entry, have no script name; their tests apply them directly, because the
 * script runner counts an ending result as a failure. No editor is shared between cases, so their
 * order does not matter.
 */
#include "fixer/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fixer {
namespace {

using common::CharKey;
using common::CtrlKey;
using common::Key;
using common::KeyCode;
using common::NamedKey;

// The entry with a "|" at the cursor, as in "ab|c".
std::string Marked(const LineEditor& editor) {
  std::string text = editor.text();
  // The cursor is used as an offset from 0 to the length of the text. At the length itself the
  // insertion is still valid and puts the bar last, as in "abc|".
  text.insert(editor.cursor(), 1, '|');
  return text;
}

// Keys written as a small script: plain characters stand for themselves and
// a name in braces is a key, such as "ab{Left}{Ins}x".
std::vector<Key> Script(std::string_view script) {
  // Static, so the table is built on the first call only. The names must stay distinct: the lookup
  // below does not stop at a match, and a name listed twice would send its key twice.
  static const struct {
    std::string_view name;
    Key key;
  } kNames[] = {
      {"Left", NamedKey(KeyCode::kLeft)},
      {"Right", NamedKey(KeyCode::kRight)},
      {"Home", NamedKey(KeyCode::kHome)},
      {"End", NamedKey(KeyCode::kEnd)},
      {"Ins", NamedKey(KeyCode::kInsert)},
      {"Del", NamedKey(KeyCode::kDelete)},
      {"BS", NamedKey(KeyCode::kBackspace)},
      {"Tab", NamedKey(KeyCode::kTab)},
      {"Esc", NamedKey(KeyCode::kEsc)},
      {"CtrlLeft", NamedKey(KeyCode::kCtrlLeft)},
      {"CtrlRight", NamedKey(KeyCode::kCtrlRight)},
      {"CtrlEnd", NamedKey(KeyCode::kCtrlEnd)},
      {"CtrlHome", NamedKey(KeyCode::kCtrlHome)},
      {"CtrlEnter", NamedKey(KeyCode::kCtrlEnter)},
      {"Up", NamedKey(KeyCode::kUp)},
      {"Down", NamedKey(KeyCode::kDown)},
      {"PgUp", NamedKey(KeyCode::kPageUp)},
      {"F1", Key{KeyCode::kFunction, 1}},
      {"^B", CtrlKey('B')},
      {"^E", CtrlKey('E')},
      {"^F", CtrlKey('F')},
      {"^G", CtrlKey('G')},
      {"^K", CtrlKey('K')},
      {"^L", CtrlKey('L')},
      {"^N", CtrlKey('N')},
      {"^R", CtrlKey('R')},
      {"^T", CtrlKey('T')},
      {"^U", CtrlKey('U')},
      {"^W", CtrlKey('W')},
  };
  std::vector<Key> keys;
  while (!script.empty()) {
    if (script.front() != '{') {
      // The cast keeps a byte above 127 from becoming negative where char is signed.
      keys.push_back(CharKey(static_cast<std::uint8_t>(script.front())));
      script.remove_prefix(1);
      continue;
    }
    // For "{Left}x" the brace is found at 5, the name is the 4 characters from 1, and removing 6
    // characters leaves "x". An opening brace must have its closing one, and so cannot itself be
    // typed by a script.
    const auto close = script.find('}');
    const std::string_view name = script.substr(1, close - 1);
    script.remove_prefix(close + 1);
    bool found = false;
    for (const auto& n : kNames) {
      if (n.name == name) {
        keys.push_back(n.key);
        found = true;
      }
    }
    // A misspelt name fails the test but does not stop it: the key is left out and the rest of the
    // script still runs.
    EXPECT_TRUE(found) << "unknown key name " << name;
  }
  return keys;
}

// State after the last key of a script; the beeps are counted over the whole script.
struct Outcome {
  std::string marked;
  bool insert;
  int beeps;
};

// Starts from an empty entry in overwrite mode, so a case that needs insert mode has to switch it
// on with {Ins} or {^R}.
Outcome Edit(std::string_view script) {
  LineEditor editor;
  int beeps = 0;
  for (const Key& key : Script(script)) {
    const EditResult result = editor.Apply(key);
    // A script is expected to leave the entry open. These checks do not end the loop, so later
    // keys are applied even after a failure.
    EXPECT_NE(result, EditResult::kDone);
    EXPECT_NE(result, EditResult::kBreak);
    if (result == EditResult::kBeep) ++beeps;
  }
  return {Marked(editor), editor.insert_mode(), beeps};
}

// Cursor offsets count from 0. In "abc{Left}{Left}x" the cursor goes from 3 to 1 and the x
// replaces the b, giving "ax|c". Tab stops are multiples of 8: from offset 1 a Tab writes seven
// spaces, over "bcdefgh" in overwrite mode or ahead of "bc" in insert mode, while from offset 8 it
// goes on to 16.
TEST(LineEditorTest, KeySequences) {
  const struct {
    const char* name;
    std::string_view keys;
    std::string_view marked;
    bool insert;
    int beeps;
  } kCases[] = {
      {"typing appends", "abc", "abc|", false, 0},
      {"overwrite replaces under the cursor", "abc{Left}{Left}x", "ax|c", false, 0},
      {"overwrite at the end appends", "ab{Left}xy", "axy|", false, 0},
      {"insert mode inserts", "abc{Left}{Left}{Ins}xy", "axy|bc", true, 0},
      {"Ctrl+R toggles like Ins", "ac{Left}{^R}b", "ab|c", true, 0},
      {"Ins twice is overwrite again", "ac{Left}{Ins}{Ins}b", "ab|", false, 0},
      {"Backspace deletes left", "abc{Left}{BS}", "a|c", false, 0},
      {"Backspace at the start deletes under the cursor", "abc{Home}{BS}", "|bc", false, 0},
      {"Backspace on an empty entry", "{BS}", "|", false, 0},
      {"Del deletes under the cursor", "abc{Left}{Left}{Del}", "a|c", false, 0},
      {"Del at the end does nothing", "abc{Del}", "abc|", false, 0},
      {"Left at the start stays", "a{Left}{Left}", "|a", false, 0},
      {"Right moves", "abc{Home}{Right}", "a|bc", false, 0},
      {"Right at the end appends a space", "ab{Right}{Right}", "ab  |", false, 0},
      {"Home and End", "abc{Home}", "|abc", false, 0},
      {"Ctrl+K and Ctrl+N", "abc{^K}{Right}{^N}", "abc|", false, 0},
      {"End from the middle", "abc{Home}{End}", "abc|", false, 0},
      {"Ctrl+Left to the start of the word", "ab cd{CtrlLeft}", "ab |cd", false, 0},
      {"Ctrl+Left from inside a word", "ab cde{Left}{CtrlLeft}", "ab |cde", false, 0},
      {"Ctrl+Left skips non-word runs",
       "ab.,;cd{Home}{Right}{Right}{Right}{Right}{Right}{CtrlLeft}", "|ab.,;cd", false, 0},
      {"Ctrl+B twice", "a1 b2 c3{^B}{^B}", "a1 |b2 c3", false, 0},
      {"Ctrl+Left with no word before goes to the start", "  -{CtrlLeft}", "|  -", false, 0},
      {"Ctrl+Right to the next word", "ab cd{Home}{CtrlRight}", "ab |cd", false, 0},
      {"Ctrl+F over punctuation", "x+-y{Home}{^F}", "x+-|y", false, 0},
      {"Ctrl+Right after the last word goes to the end", "ab cd{Home}{^F}{^F}", "ab cd|", false, 0},
      {"word bytes are letters and digits only", "9_z{Home}{^F}", "9_|z", false, 0},
      {"Ctrl+End erases to the end", "abcd{Left}{Left}{CtrlEnd}", "ab|", false, 0},
      {"Ctrl+E like Ctrl+End", "abcd{Home}{Right}{^E}", "a|", false, 0},
      {"Esc erases all", "abcd{Left}{Esc}", "|", false, 0},
      {"Ctrl+U erases all", "abcd{^U}", "|", false, 0},
      {"Tab to column 8", "ab{Tab}", "ab      |", false, 0},
      {"Tab at a stop goes a full stop on", "abcdefgh{Tab}x", "abcdefgh        x|", false, 0},
      {"Tab overwrites in overwrite mode", "abcdefghij{Home}{Right}{Tab}", "a       |ij", false, 0},
      {"Tab inserts in insert mode", "abc{Home}{Right}{Ins}{Tab}", "a       |bc", true, 0},
      {"Up, Down, Ctrl+G, Ctrl+L beep", "ab{Up}{Down}{^G}{^L}", "ab|", false, 4},
      {"unknown keys change nothing", "ab{F1}{^T}{^W}{PgUp}{CtrlHome}", "ab|", false, 0},
      {"Ctrl+Enter is ignored", "ab{CtrlEnter}", "ab|", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome got = Edit(c.keys);
    EXPECT_EQ(got.marked, c.marked);
    EXPECT_EQ(got.insert, c.insert);
    EXPECT_EQ(got.beeps, c.beeps);
  }
}

// Keys that move or erase to an end switch insert mode off, and so does Ctrl+Enter, although it
// leaves the text alone. Typing, Tab, single deletions, a refused key and an unknown key keep it.
TEST(LineEditorTest, WhichKeysEndInsertMode) {
  const struct {
    const char* name;
    std::string_view key;
    bool stays_insert;
  } kCases[] = {
      {"Left", "{Left}", false},
      {"Right", "{Right}", false},
      {"Home", "{Home}", false},
      {"End", "{End}", false},
      {"Ctrl+K", "{^K}", false},
      {"Ctrl+N", "{^N}", false},
      {"Ctrl+Left", "{CtrlLeft}", false},
      {"Ctrl+Right", "{CtrlRight}", false},
      {"Ctrl+B", "{^B}", false},
      {"Ctrl+F", "{^F}", false},
      {"Ctrl+End", "{CtrlEnd}", false},
      {"Ctrl+E", "{^E}", false},
      {"Esc", "{Esc}", false},
      {"Ctrl+U", "{^U}", false},
      {"Ctrl+Enter", "{CtrlEnter}", false},
      {"Backspace", "{BS}", true},
      {"Del", "{Del}", true},
      {"Tab", "{Tab}", true},
      {"a character", "x", true},
      {"Up (a beep)", "{Up}", true},
      {"F1", "{F1}", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The cursor stands before the "c" when the key arrives, so Right has a character to pass and
    // Del one to delete.
    const std::string script = "abc{Left}{Ins}" + std::string(c.key);
    EXPECT_EQ(Edit(script).insert, c.stays_insert);
  }
}

// Enter comes with the cursor between the two digits: the whole "12" is kept, not just the part
// before the cursor.
TEST(LineEditorTest, EnterEndsAndSwitchesInsertOff) {
  LineEditor editor;
  for (const Key& key : Script("12{Left}{Ins}")) editor.Apply(key);
  // Without this check the later one could pass merely because {Ins} had never worked.
  ASSERT_TRUE(editor.insert_mode());
  EXPECT_EQ(editor.Apply(NamedKey(KeyCode::kEnter)), EditResult::kDone);
  EXPECT_FALSE(editor.insert_mode());
  EXPECT_EQ(editor.text(), "12");
}

// A break leaves the text typed so far readable in the editor.
TEST(LineEditorTest, CtrlCBreaksOff) {
  LineEditor editor;
  for (const Key& key : Script("2")) editor.Apply(key);
  EXPECT_EQ(editor.Apply(CtrlKey('C')), EditResult::kBreak);
  EXPECT_EQ(editor.text(), "2");
}

// The limit is 255 characters. A Tab at offset 255 needs one space to reach 256, so it beeps once,
// like a single character.
TEST(LineEditorTest, The256thCharacterIsRefused) {
  const std::string full(255, '7');
  // Typed to the limit: one more character, a Right at the end, an insert
  // in the middle and a Tab all beep and leave the entry as it is.
  for (std::string_view tail : {"x", "{Right}", "{Home}{Ins}x", "{Tab}"}) {
    SCOPED_TRACE(tail);
    const Outcome got = Edit(full + std::string(tail));
    EXPECT_EQ(got.beeps, 1);
    std::string text = got.marked;
    // The cursor ends in different places, at the start after {Home} and at the end otherwise, so
    // the bar is removed before the text is compared.
    text.erase(text.find('|'), 1);
    EXPECT_EQ(text, full);
  }
  // Overwriting inside a full entry does not grow it and is taken.
  EXPECT_EQ(Edit(full + "{Home}x").marked, "x|" + std::string(254, '7'));
}

TEST(LineEditorTest, TabNearTheLimitFillsWhatFitsThenBeeps) {
  // 250 characters: the next stop is 256, so five spaces fit and the sixth
  // beeps.
  const Outcome got = Edit(std::string(250, 'a') + "{Tab}");
  // The spaces that fitted stay: a Tab that is cut short is not undone. The entry is now 250 + 5 =
  // 255 characters, which is full.
  EXPECT_EQ(got.marked, std::string(250, 'a') + "     |");
  EXPECT_EQ(got.beeps, 1);
}

}  // namespace
}  // namespace fixer
