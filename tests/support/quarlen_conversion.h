#pragma once
// quarlen's conversion of named files, checked against the byte-at-a-time
// model, for the tests of each platform's files.

#include <string>

#include "quarlen/host_io.h"
#include "tests/support/csv_reference.h"

namespace testing_support {

// Opens `names` with the host's OpenConversionFiles, converts them without
// reports, and expects the model's line count and the model's output in the
// file `output_path`; `what` names the input in a failure.
void ExpectConvertedLikeTheModel(const quarlen::FileNames& names, const std::string& output_path,
                                 const quarlen_testing::Converted& want, const char* what);

}  // namespace testing_support
