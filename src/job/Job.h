#pragma once
// One extraction job as the job window holds it, and the rules a run
// applies to it: validation, the filter and split settings handed to the
// extractor, the verdict of the kind check, and the error message.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Handlers.h"
#include "Summary.h"

namespace tallowby {

inline constexpr int kStructureDump = 0;
inline constexpr int kContentDump = 1;

struct JobSettings {
    int Lst = kContentDump; // file type list index; -1 when nothing is selected
    std::string txtIn;
    std::string txtOut;
    FieldList Fxc;
    std::string txtFilter;
    std::string txtSplit;
    bool operator==(const JobSettings&) const = default;
};

// The file type list's item texts ("" for no selection).
std::string fileTypeText(int listIndex);
FieldList defaultFields(int listIndex);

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
inline constexpr const char* kBadExtension = "Output file must be in .txt, .csv, .tab, or .asc extention";
inline constexpr const char* kCheckingType = "Cheking File Type...";
inline constexpr const char* kParsing = "PARSING...";
} // namespace msg

struct ValidationFailure {
    int check; // 1..6, in the order the checks run
    std::string message;
};

// Runs the checks in order and returns the first that fails. A bad output
// extension (check 6) also appends ".txt" to txtOut, as the window does.
std::optional<ValidationFailure>
validateJob(JobSettings& job, const std::function<bool(const std::string&)>& exists = fileExists);

// What to do with the kind check's verdict for the selected file type.
enum class VerdictAction { Run, WrongKind, AskUnknown, Nothing };
struct VerdictDecision {
    VerdictAction action;
    std::string message; // the wrong-kind message or the unknown-kind question
};
VerdictDecision decideVerdict(int listIndex, std::string_view reason);

// The filter and split settings as a run hands them to the extractor.
struct RunOptions {
    bool useFilter = false;
    std::string strFilter;
    bool useSplit = false;
    double dblSplit = 0;
    std::string SumFilter;    // the trimmed filter, or "No"
    std::string SumSplitFile; // "Yes" or "No"
};
RunOptions runOptions(const JobSettings& job);

// A new extractor of the job's kind, with every setting applied; the
// summary gets the job's descriptive values.
std::unique_ptr<ExtractorBase> makeExtractor(const JobSettings& job, RunSummary& summary,
                                             FileOps& ops = systemFileOps());

// The elapsed seconds as the error message writes them ("12.5").
std::string formatSeconds(double seconds);

// The message of a failed check or run: the handler's report when it made
// one, otherwise the failure itself ("File not found" for a missing dump).
std::string errorPathMessage(const HandlerBase* handler, std::int32_t number, const std::string& description,
                             double seconds);

} // namespace tallowby
