/*
 * Keeps the program's usage, help and version texts as compile-time constants and hands them out
 * through one accessor. The tables and the description are gathered into a single ProgramInfo. All
 * of it has static storage, so the reference that About returns stays valid for the whole run.
 */
#include "fixer/about.h"

#include <string_view>

namespace fixer {
namespace {

constexpr std::string_view kForms[] = {""};

// The adjacent literals join into one string, and each output line carries its own line end. The
// text repeats rules kept elsewhere, such as BondFix converting each record once, so both must
// change together.
constexpr std::string_view kDescription =
    "A menu on an 80x25 colour text screen for daily market quotes kept in\n"
    "plain text files. It splits the download file data.out into one\n"
    "comma-separated file per symbol (choice 1 writes them afresh, 2 appends\n"
    "and echoes each record), runs datafix.bat (3) or a shell (4) through\n"
    "$COMSPEC (else the system's shell: /bin/sh, or cmd.exe on Windows),\n"
    "rewrites the prices of tr.asc into points and 32nds (5; the records\n"
    "its last run converted, which tr1.asc holds, are copied through, so\n"
    "each is converted once), and ends (6). It works on the files of the\n"
    "current directory and takes no arguments; with standard input\n"
    "redirected, each line of it is one menu choice.\n";

// Choice 5 refuses tr1.asc when a line is neither the matching line of tr.asc nor its conversion.
constexpr common::HelpRow kFiles[] = {
    {"data.out", "the download file, read by choices 1 and 2"},
    {"SYMBOL.ASC", "a symbol file: written afresh by choice 1, appended to by 2"},
    {"tr.asc", "rewritten in place by choice 5"},
    {"tr1.asc",
     "the work file of choice 5, kept as the record of what it\n"
     "converted; one that choice 5 did not write is refused"},
    {"datafix.bat", "the user's commands, run by choice 3 up to a first Ctrl+Z"},
};

// Ctrl+C shares status 1 with the failures because it is raised as an ErrorCode too.
constexpr common::HelpRow kExitStatuses[] = {
    {"0", "choice 6, or a choice between 1 and 6 that is not a whole number"},
    {"1",
     "a failure (the report on the screen names it, and a line on standard\n"
     "error says in which file, line and record), the break-off with\n"
     "Ctrl+C, or the end of a redirected standard input"},
    {"2", "a wrong command line, or a terminal that cannot show the screen"},
};

// The designated initializers must keep the order in which ProgramInfo declares its members.
constexpr common::ProgramInfo kAbout{
    .name = "fixer",
    .forms = kForms,
    .description = kDescription,
    .files = kFiles,
    .exit_statuses = kExitStatuses,
    .manual_topics = "For the keys of the entry, the file formats and the messages,",
    .takes_arguments = false,
    .needs_screen = true,
};

}  // namespace

const common::ProgramInfo& About() { return kAbout; }

}  // namespace fixer
