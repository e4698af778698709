#pragma once
// The line on standard error that a failed run leaves after the fatal
// report, once the terminal is given back: the file, the line and the
// record the failure was met in, with the common causes in words of their
// own. The report on the screen stays as it is; this line is for the user
// who finds the screen gone, and for the log of a scripted run.
//
//   fixer: data.out: line 2: Input past end of file (the record has 6 of its 8 fields)
//   fixer: tr.asc: line 1,042: Overflow (price 40000 does not fit)
//   fixer: data.out: File not found
//
// The break-off (Ctrl+C) leaves none: it is no failure of the data.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/file_system.h"
#include "fixer/error.h"
#include "fixer/files.h"

namespace fixer {

// What a re-read of the file tells of the record in hand.
struct RecordFacts {
  std::uint64_t line = 1;  // of the record's first byte, from 1
  std::string text;        // its bytes up to the end of the data (a limit aside)
};

// The line, ended by a line feed; empty for the break-off.
// `input_redirected`: the menu's choices came from redirected input.
std::string FormatFailureLine(const FatalError& error, const FailurePlace& place,
                              const RecordFacts& record, bool input_redirected);

// The record at `place.record_start` of the file `place.file`, read again
// from the file's start; line 1 and no text when the file cannot be read.
RecordFacts ReadRecordFacts(common::FileSystem& fs, const FailurePlace& place);

// The line of the byte at `offset` in the file `file` (from 1), read again
// from the file's start; nullopt when the file cannot be read.
std::optional<std::uint64_t> LineAt(common::FileSystem& fs, std::string_view file,
                                    std::uint64_t offset);

// 1042 as "1,042", as the lines are numbered in these messages.
std::string WithThousands(std::uint64_t n);

// FormatFailureLine with the facts read from the file where the failure
// concerns a record of it.
std::string FailureLine(const FatalError& error, const FailurePlace& place, common::FileSystem& fs,
                        bool input_redirected);

}  // namespace fixer
