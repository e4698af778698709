#pragma once
// Checks of common::FileSystem's contract written once for every
// implementation (the in-memory one and each host's), given how to make a
// file and a second name of it there.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/file_system.h"

namespace testing_support {

struct ContractFolder {
  // The name under which the file system under test reaches `name`.
  std::function<std::string(std::string_view name)> path;
  // Makes the file `name` (as `path` names it) holding `bytes`.
  std::function<void(std::string_view name, std::string_view bytes)> put;
  // Makes `name` a second name of the existing file `existing`.
  std::function<void(std::string_view existing, std::string_view name)> link;
};

// Which file a name stands for is the same under each of its names (a
// link, another letter case) and for the file opened under any of them,
// and differs from file to file; a name of no file has none.
inline void ExpectIdentitiesFollowTheFile(common::FileSystem& fs, const ContractFolder& folder) {
  folder.put("SP500.ASC", "930301,1\r\n");
  folder.put("DJI.ASC", "930301,1\r\n");
  folder.link("SP500.ASC", "SPX.ASC");
  const std::optional<common::FileIdentity> first = fs.IdentityOf(folder.path("SP500.ASC"));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first, fs.IdentityOf(folder.path("spx.asc")));
  EXPECT_EQ(first, fs.IdentityOf(folder.path("Sp500.Asc")));
  const std::optional<common::FileIdentity> other = fs.IdentityOf(folder.path("DJI.ASC"));
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(first, other);
  EXPECT_EQ(std::nullopt, fs.IdentityOf(folder.path("NONE.ASC")));
  for (const common::OpenMode mode : {common::OpenMode::kRead, common::OpenMode::kReadWrite}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto opened = fs.Open(folder.path("SPX.ASC"), mode);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(first, opened.value->Identity());
  }
  auto made = fs.Open(folder.path("NEW.ASC"), common::OpenMode::kCreate);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(fs.IdentityOf(folder.path("NEW.ASC")), made.value->Identity());
  EXPECT_NE(first, made.value->Identity());
}

}  // namespace testing_support
