#include "quarlen/conversion_files.h"

#include "quarlen/input_source.h"

namespace quarlen {

namespace {

using common::FileFault;

RunOutcome Failed(RunFailure failure, FileFault fault) { return RunOutcome{failure, fault}; }

bool IsStandardStream(const std::string& name) { return name == kStandardStream; }

// Looked at before either file is opened, so that a run refused for the
// same file has opened neither (the open of a named pipe could wait for a
// writer that is only this run, and an input opened under its lock would
// have the output's open refused as locked, not as the input). Where
// identity cannot be proved, two names that resolve to one path are one
// file all the same.
bool NamesDenoteOneFile(const FileNames& names, ConversionHost& host) {
  const std::optional<FileIdentity> in = host.IdentityOfName(names.input, false);
  if (in && in == host.IdentityOfName(names.output, true)) return true;
  if (IsStandardStream(names.input) || IsStandardStream(names.output)) return false;
  const std::optional<std::string> in_path = host.ResolvedPath(names.input);
  return in_path && in_path == host.ResolvedPath(names.output);
}

// The open files, looked at again: a redirection to the input, a name that
// came to denote it since the look at the names.
bool OpenFilesAreOne(ConversionHost& host, const HostOpen& in, const HostOpen& out) {
  if (in.facts.identity && in.facts.identity == out.facts.identity) return true;
  return in.facts.ordinary && out.facts.ordinary && host.MaybeOneFile(in, out);
}

}  // namespace

OpenedFiles OpenConversionFiles(const FileNames& names, ConversionHost& host) {
  OpenedFiles files;
  if (NamesDenoteOneFile(names, host)) {
    files.outcome = Failed(RunFailure::kSameFile, FileFault::kNone);
    return files;
  }
  HostOpen in = host.OpenInput(names.input);
  if (!in.file) {
    files.outcome = in.refused_by_lock ? Failed(RunFailure::kInputLocked, FileFault::kLocked)
                                       : Failed(RunFailure::kOpenInput, in.fault);
    return files;
  }
  const bool ordinary = in.facts.ordinary;
  std::optional<OrdinaryInput> ordinary_input;
  // A standard input may stand past its start: after the answers read from
  // it, or behind what the shell's own reads took.
  if (ordinary) ordinary_input = OrdinaryInput{in.facts.position, in.facts.size};
  files.input = std::make_unique<FileReadSource>(std::move(in.file), ordinary_input);
  if (ordinary && host.Lock(in, false) != FileFault::kNone) {
    files.outcome = Failed(RunFailure::kInputLocked, FileFault::kLocked);
    return files;
  }
  if (!ReadFirstBlock(files, RunThreads(ordinary, host.Processors()))) return files;

  // Opened without emptying it: only once it is known not to be the input
  // and not in use is it emptied.
  HostOpen out = host.OpenOutput(names.output);
  if (!out.file) {
    files.outcome = out.refused_by_lock ? Failed(RunFailure::kOutputLocked, FileFault::kLocked)
                                        : Failed(RunFailure::kCreateOutput, out.fault);
    return files;
  }
  files.output = std::move(out.file);
  if (OpenFilesAreOne(host, in, out)) {
    files.output.reset();
    files.outcome = Failed(RunFailure::kSameFile, FileFault::kNone);
    return files;
  }
  if (!out.facts.ordinary) return files;
  if (host.Lock(out, true) != FileFault::kNone) {
    files.output.reset();
    files.outcome = Failed(RunFailure::kOutputLocked, FileFault::kLocked);
    return files;
  }
  if (IsStandardStream(names.output)) {
    // The shell opened it: written on from where it stands, never emptied.
    // After `>>` every write goes to the end wherever it stands: the run's
    // output begins at the end, as the first write finds it.
    files.output_start =
        out.facts.only_appends ? std::nullopt : std::optional<std::uint64_t>(out.facts.position);
    return files;
  }
  // An empty file is left alone: on ext4 a cut to length 0 marks the file
  // for writing out at its close, which held the end of a 1 GB run up by
  // about 0.1 s.
  if (out.facts.size != 0) {
    if (const FileFault fault = files.output->Truncate(0); fault != FileFault::kNone) {
      files.output.reset();
      files.outcome = Failed(RunFailure::kCreateOutput, fault);
    }
  }
  return files;
}

OpenedFiles OpenConversionFiles(const FileNames& names) {
  const std::unique_ptr<ConversionHost> host = OpenHostConversionFiles();
  return OpenConversionFiles(names, *host);
}

}  // namespace quarlen
