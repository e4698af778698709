/*
 * Converts through the opened files, then compares the line count and the output bytes with the
 * model's.
 */
#include "tests/support/quarlen_conversion.h"

#include <gtest/gtest.h>

#include "quarlen/tty_reports.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

void ExpectConvertedLikeTheModel(const quarlen::FileNames& names, const std::string& output_path,
                                 const quarlen_testing::Converted& want, const char* what) {
  SCOPED_TRACE(what);
  quarlen::OpenedFiles files = quarlen::OpenConversionFiles(names);
  ASSERT_TRUE(files.outcome.ok());
  quarlen::NoReportBoard board;
  const quarlen::RunOutcome outcome = quarlen::ConvertOpened(files, board);
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(want.lines, outcome.lines);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both outputs in full.
  EXPECT_TRUE(want.output == ReadFile(output_path)) << "the output differs";
}

}  // namespace testing_support
