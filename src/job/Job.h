#pragma once
// One extraction job as the job window holds it, and the rules a run
// applies to it: validation, the settings handed to the extractor, the
// verdict of the kind check, and the error message.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Extractor.h"
#include "engine/InputRepair.h"
#include "engine/KindProbe.h"
#include "job/RunSummary.h"

namespace tallowby {

// The kind of dump a job reads. The numbers are the file type list's rows,
// which project files and the relaunch line store; None is no selection.
enum class DumpKind { None = -1, Structure = 0, Content = 1 };

// The stored number of a kind, and back (any other number is None).
int dumpKindIndex(DumpKind kind);
DumpKind dumpKindFromIndex(int index);

struct JobSettings {
    DumpKind dumpKind = DumpKind::Content;
    std::string dumpPath;
    std::string outputPath;
    FieldList fields;
    std::string filter;    // as typed; trimmed only when a run uses it
    std::string splitText; // as typed; read by its leading number
    bool repair = false;   // mend invalid characters before parsing
    bool operator==(const JobSettings&) const = default;
};

// The file type list's item texts ("" for no selection).
std::string fileTypeText(DumpKind kind);
FieldList defaultFields(DumpKind kind);

// Leading and trailing blanks (spaces) removed.
std::string trimBlanks(std::string_view text);

// A file, not a folder, exists at the path.
bool fileExists(const std::string& path);

// Before a run: an existing first output file is made writable so that it
// can be replaced (failures are left to the run to report).
void makeOutputWritable(const std::string& path);

namespace msg {
inline constexpr const char* kNoInput = "Please select file name to parse";
inline constexpr const char* kInputMissing = "RDF file not found";
inline constexpr const char* kNoFields = "Please specify output fields";
inline constexpr const char* kSplitTooSmall = "Minimum file split is in 1000 rows";
inline constexpr const char* kNoOutput = "Please enter output file";
// The first line is the text outputs' message as it always was; the second
// names the database endings, which are accepted too.
inline constexpr const char* kBadExtension = "Output file must be in .txt, .csv, .tab, or .asc extention\r\n"
                                             "or .sqlite or .db for an SQLite database,\r\n"
                                             "or be a postgresql:// URI for a PostgreSQL database.";
inline constexpr const char* kSplitDatabase =
    "Splitting applies to text outputs; a database holds every row in one table. Clear the split size.";
inline constexpr const char* kCheckingType = "Cheking File Type...";
inline constexpr const char* kParsing = "PARSING...";
} // namespace msg

// The checks a job must pass before it runs, in the order they run.
enum class ValidationCheck {
    NoInput,
    InputMissing,
    NoFields,
    SplitTooSmall,
    NoOutput,
    BadExtension,
    SplitDatabase
};

struct ValidationFailure {
    ValidationCheck check;
    std::string message;
};

// Runs the checks in order and returns the first that fails. A bad output
// extension also appends ".txt" to the output path, as the window does. An
// output ending in ".sqlite" or ".db", or a PostgreSQL URI, is a database,
// which takes no split size.
std::optional<ValidationFailure>
validateJob(JobSettings& job, const std::function<bool(const std::string&)>& exists = fileExists);

// What to do with the kind check's verdict for the selected file type.
enum class VerdictAction { Run, WrongKind, AskUnknown, Nothing };
struct VerdictDecision {
    VerdictAction action;
    std::string message; // the wrong-kind message or the unknown-kind question
};
// No verdict: nothing to do.
VerdictDecision decideVerdict(DumpKind kind, std::optional<DumpVerdict> verdict);

// What the user is told when the kind check reads a whole document without
// a verdict: an XML file, but not a dump.
std::string noVerdictMessage(const std::string& dumpPath);

// The settings a run hands its extractor: the trimmed filter when it is
// not blank, and the split size when it is at least 1000 rows.
ExtractorSettings extractorSettings(const JobSettings& job);

// The summary's description of the job: file type, dump, output, and the
// filter ("No" when blank) and split ("Yes"/"No") as the run applies them.
void describeJob(const JobSettings& job, RunSummary& summary);

// A new extractor of the job's kind with its settings; the summary gets the
// job's description.
std::unique_ptr<Extractor> makeExtractor(const JobSettings& job, RunSummary& summary,
                                         FileOps& ops = systemFileOps());

// What a run with repair on tells of its mends, for the summary's
// "Repaired" row: the counts, or why nothing was repaired; empty when there
// was nothing to mend, so that such a run looks like one without repair.
std::string repairSummary(const RepairCounts& counts, const std::optional<std::string>& foreignEncoding);
// The first mends with their place: "line 46, column 30: byte re-read as Windows-1252".
std::vector<std::string> repairNoteLines(const std::vector<RepairNote>& notes);

// The elapsed seconds as the error message writes them ("12.5").
std::string formatSeconds(double seconds);

// The message of a failed check or run: the handler's report when it made
// one, otherwise the failure itself ("File not found" for a missing dump).
// error is none for a failure that is not the reader's.
std::string runErrorMessage(const DumpHandler* handler, std::optional<ReadError> error,
                            const std::string& description, double seconds);

// A line for under a failed check's or run's message, for the two common
// causes the user can do something about: a file that is empty or is not
// XML at all, and bytes that are not UTF-8 (or characters XML forbids),
// which the repair reads. Decided from the parser's error code in the
// handler's report; empty for every other failure, and for bad bytes when
// the repair was already on.
inline constexpr const char* kHintNotXml = "The file is empty or is not an XML dump.";
inline constexpr const char* kHintRepair =
    "Tick \"Repair invalid characters\" (tallowby-cli: --repair) to read it.";
std::string failureHint(const DumpHandler* handler, bool repairing);

} // namespace tallowby
