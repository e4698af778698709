// The opening of the two files, over a host of the test's making: the
// rules that no real host can be made to show at will (a cut that fails,
// which of the looks comes first).

#include "quarlen/conversion_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/support/fake_file_system.h"
#include "tests/support/forwarding_file_system.h"

namespace quarlen {
namespace {

using common::FileFault;

// Truncate answers with the set fault and does not reach the wrapped file, so the bytes stay as
// they were. That lets a test see what the opening does when the output is there and open but
// cannot be emptied.
class TruncateFails : public testing_support::ForwardingFile {
 public:
  TruncateFails(std::unique_ptr<common::File> inner, FileFault fault)
      : ForwardingFile(std::move(inner)), fault_(fault) {}
  FileFault Truncate(std::uint64_t) override { return fault_; }

 private:
  FileFault fault_;
};

// Ordinary files in a fake file system; each name's identity as set, else
// one of its own; every call noted.
class ScriptedHost : public ConversionHost {
 public:
  testing_support::FakeFileSystem files;
  std::map<std::string, FileIdentity> identities;
  std::optional<FileIdentity> output_opens_as;  // a redirection: the open output's identity
  bool output_lock_refused = false;
  FileFault truncate_fault = FileFault::kNone;
  // Identity looks, opens and locks, in the order they came. ResolvedPath, MaybeOneFile and
  // Processors leave no entry, and neither does a cut, which goes to the open file and not to the
  // host.
  std::vector<std::string> calls;

  std::optional<FileIdentity> IdentityOfName(const std::string& name, bool) override {
    calls.push_back("identity " + name);
    return IdentityOf(name);
  }
  // With no resolved path here and MaybeOneFile answering false, equal identities are the one sign
  // this host gives that two files are the same.
  std::optional<std::string> ResolvedPath(const std::string&) override { return std::nullopt; }
  HostOpen OpenInput(const std::string& name) override {
    calls.push_back("open " + name);
    return Opened(name, common::OpenMode::kRead, IdentityOf(name));
  }
  HostOpen OpenOutput(const std::string& name) override {
    calls.push_back("open " + name);
    // Opened for reading and writing, not created anew, so the old contents outlive the open and
    // only a later Truncate can empty them. The identity may differ from the one the name gave.
    HostOpen out =
        Opened(name, common::OpenMode::kReadWrite, output_opens_as.value_or(IdentityOf(name)));
    // A failed open has no file to wrap, and its own fault must reach the caller.
    if (out.file && truncate_fault != FileFault::kNone) {
      out.file = std::make_unique<TruncateFails>(std::move(out.file), truncate_fault);
    }
    return out;
  }
  FileFault Lock(const HostOpen&, bool exclusive) override {
    calls.push_back(exclusive ? "lock exclusive" : "lock shared");
    // Only the output's exclusive lock can be refused; the input's shared lock is granted in each
    // case.
    return exclusive && output_lock_refused ? FileFault::kLocked : FileFault::kNone;
  }
  bool MaybeOneFile(const HostOpen&, const HostOpen&) override { return false; }
  unsigned Processors() override { return 1; }

 private:
  FileIdentity IdentityOf(const std::string& name) {
    const auto found = identities.find(name);
    if (found != identities.end()) return found->second;
    // The new identity is stored so that a later look at the same name gives the same answer. With
    // in.csv already set, the first look at out.txt stores 1 + 100 = 101, well apart from the 7
    // the cases use.
    return identities[name] = FileIdentity{1, 0, identities.size() + 100};
  }
  HostOpen Opened(const std::string& name, common::OpenMode mode, FileIdentity identity) {
    HostOpen opened;
    auto result = files.Open(name, mode);
    opened.fault = result.fault;
    // A failed open carries the fault alone; the facts keep their defaults.
    if (!result.ok()) return opened;
    opened.file = std::move(result.value);
    opened.facts.ordinary = true;
    opened.facts.identity = identity;
    opened.facts.size = files.Contents(name).value_or("").size();
    return opened;
  }
};

TEST(ConversionFilesTest, ARefusedOutputKeepsWhatItHeld) {
  const struct {
    const char* name;
    std::function<void(ScriptedHost&)> set_up;
    RunFailure want;
    FileFault want_fault;
    std::vector<std::string> want_calls;
  } kCases[] = {
      {"names of one file: neither file is opened",
       [](ScriptedHost& host) { host.identities["out.txt"] = host.identities["in.csv"]; },
       RunFailure::kSameFile,
       FileFault::kNone,
       {"identity in.csv", "identity out.txt"}},
      {"open files that are one, names apart: not emptied, not locked",
       [](ScriptedHost& host) {
         // The identity in.csv has, given only once the output is open: the look at the names sees
         // 7 and 101 and goes on, and the look at the open files must catch it before the lock and
         // the cut.
         host.output_opens_as = FileIdentity{1, 0, 7};
       },
       RunFailure::kSameFile,
       FileFault::kNone,
       {"identity in.csv", "identity out.txt", "open in.csv", "lock shared", "open out.txt"}},
      {"another program's lock: not emptied",
       [](ScriptedHost& host) { host.output_lock_refused = true; },
       RunFailure::kOutputLocked,
       FileFault::kLocked,
       {"identity in.csv", "identity out.txt", "open in.csv", "lock shared", "open out.txt",
        "lock exclusive"}},
      {"a cut that fails",
       [](ScriptedHost& host) { host.truncate_fault = FileFault::kIoError; },
       RunFailure::kCreateOutput,
       FileFault::kIoError,
       // The same calls as a run that goes on: the cut is the file's.
       {"identity in.csv", "identity out.txt", "open in.csv", "lock shared", "open out.txt",
        "lock exclusive"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    host.files.SetFile("in.csv", "a,b\r\n");
    host.files.SetFile("out.txt", "old\r\n");
    // Set before set_up runs, because the first case copies this identity to out.txt.
    host.identities["in.csv"] = FileIdentity{1, 0, 7};
    c.set_up(host);
    const OpenedFiles opened = OpenConversionFiles({"in.csv", "out.txt"}, host);
    EXPECT_EQ(c.want, opened.outcome.failure);
    EXPECT_EQ(c.want_fault, opened.outcome.fault);
    EXPECT_EQ(nullptr, opened.output);
    EXPECT_EQ(std::optional<std::string>("old\r\n"), host.files.Contents("out.txt"));
    // The whole list is compared, so a step too many, or one out of order, fails the case even
    // when the outcome is right.
    EXPECT_EQ(c.want_calls, host.calls);
  }
}

}  // namespace
}  // namespace quarlen
