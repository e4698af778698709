/*
 * Holds the help text of the converter as constant tables and hands it out as one record through a
 * single accessor. Nothing is computed at run time, so the wording has to be kept in step by hand
 * with the conversion code.
 */
#include "quarlen/about.h"

#include <string_view>

namespace quarlen {
namespace {

// ParseCommandLine accepts exactly these two shapes, two names or none; one name or three get the
// usage text.
constexpr std::string_view kForms[] = {"INPUT OUTPUT", ""};

constexpr std::string_view kDescription =
    "Convert the comma-separated file INPUT into the tab-separated file\n"
    "OUTPUT: commas outside double quotes become tabs, commas inside them\n"
    "stay, the double quotes are dropped, empty lines are skipped and every\n"
    "line is written with CR LF. With no arguments quarlen asks for the two\n"
    "names. A name of - is standard input as INPUT, standard output as\n"
    "OUTPUT. On a terminal it shows a running count of the records and, at\n"
    "the end, the number of lines written.\n";

// A named OUTPUT is emptied only after the same-file checks and its lock have passed, so a refused
// run leaves its contents alone.
constexpr common::HelpRow kFiles[] = {
    {"INPUT",
     "read only, under a shared lock; any bytes, a byte 26 (Ctrl+Z)\n"
     "ends the data, and data behind it is named on standard error"},
    {"OUTPUT",
     "created, or emptied when it exists, under an exclusive lock;\n"
     "never the file INPUT names"},
};

// ExitStatus gives 1 for every failure, and FailureMessage tells them apart. Data behind the end
// mark is only noted, so that run still ends with 0.
constexpr common::HelpRow kExitStatuses[] = {
    {"0", "the file was converted"},
    {"1",
     "a file could not be opened, read, written or closed, both names\n"
     "denote the same file, a file is locked by another program, the\n"
     "input changed while it was read, or memory ran out (a message on\n"
     "standard error says which)"},
    {"2", "a wrong command line: the usage text was shown"},
};

constexpr common::ProgramInfo kAbout{
    .name = "quarlen",
    .forms = kForms,
    .description = kDescription,
    .files = kFiles,
    .exit_statuses = kExitStatuses,
    .manual_topics = "For the rules of the conversion and the reports,",
    .takes_arguments = true,
    .needs_screen = false,
};

}  // namespace

const common::ProgramInfo& About() { return kAbout; }

}  // namespace quarlen
