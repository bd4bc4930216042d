/*
 * Holds the rules that the job window and a run apply to a job. It converts the dump kind to and
 * from its stored number, checks the settings in a fixed order, turns the kind check's verdict
 * into an action, builds the extractor and the summary, and words errors and hints. The filter and
 * split are read only in extractorSettings, and describeJob and makeExtractor both go through it,
 * so the summary shows what the run applies.
 */
#include "job/Job.h"

#include <cmath>
#include <sys/stat.h>

#include <libxml/xmlerror.h>

#include "engine/ContentExtractor.h"
#include "engine/KindProbe.h"
#include "engine/NumberText.h"
#include "engine/StructureExtractor.h"

namespace tallowby {

int dumpKindIndex(DumpKind kind) {
    // None casts to -1, which dumpKindFromIndex maps back to None like any other unknown number.
    return static_cast<int>(kind);
}

DumpKind dumpKindFromIndex(int index) {
    switch (index) {
    case 0:
        return DumpKind::Structure;
    case 1:
        return DumpKind::Content;
    default:
        return DumpKind::None;
    }
}

std::string fileTypeText(DumpKind kind) {
    switch (kind) {
    case DumpKind::Structure:
        return "Category hierarchy information";
    case DumpKind::Content:
        return "Links within each category";
    case DumpKind::None:
        break;
    }
    return "";
}

FieldList defaultFields(DumpKind kind) {
    // Any kind other than Content, None included, gets the structure fields.
    if (kind == DumpKind::Content)
        return {{"link_id", ""}, {"category_id", ""}, {"category_path", ""},
                {"title", ""},   {"url", ""},         {"description", ""}};
    return {{"category_id", ""}, {"name", ""}, {"category_path", ""}};
}

std::string trimBlanks(std::string_view text) {
    // Only spaces count as blanks: "  a b  " gives "a b", and an all-space or empty text gives "".
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

bool fileExists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts, and an empty path is
    // refused without a call.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void makeOutputWritable(const std::string& path) {
    // A read-only database is the user's to unlock: the run reports it.
    if (isDatabaseOutput(path)) return;
    struct stat st {};
    // Only a regular file that lacks the owner's write bit is changed, only that bit is added, and
    // the chmod result is not checked.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        ::chmod(path.c_str(), st.st_mode | S_IWUSR);
}

std::optional<ValidationFailure> validateJob(JobSettings& job,
                                             const std::function<bool(const std::string&)>& exists) {
    if (job.dumpPath.empty()) return ValidationFailure{ValidationCheck::NoInput, msg::kNoInput};
    if (!exists(job.dumpPath)) return ValidationFailure{ValidationCheck::InputMissing, msg::kInputMissing};
    if (job.fields.empty()) return ValidationFailure{ValidationCheck::NoFields, msg::kNoFields};
    if (!job.splitText.empty()) {
        double split = parseLeadingNumber(job.splitText);
        // Any nonzero leading number under 1000 fails, negatives included. 0 passes as no split,
        // and 1000 is the smallest size accepted.
        if (split != 0 && split < 1000)
            return ValidationFailure{ValidationCheck::SplitTooSmall, msg::kSplitTooSmall};
    }
    if (job.outputPath.empty()) return ValidationFailure{ValidationCheck::NoOutput, msg::kNoOutput};
    const std::string& out = job.outputPath;
    // The last four characters are taken, or the whole path when it is shorter, and compared as
    // written. "out.json" yields "json" and becomes "out.json.txt", and ".TXT" is not accepted.
    std::string_view ext = std::string_view(out).substr(out.size() >= 4 ? out.size() - 4 : 0);
    const bool database = isDatabaseOutput(out);
    if (!database && ext != ".txt" && ext != ".csv" && ext != ".tab" && ext != ".asc") {
        job.outputPath += ".txt";
        return ValidationFailure{ValidationCheck::BadExtension, msg::kBadExtension};
    }
    // Sizes under 1000 other than 0 have already failed above, so this only catches real split
    // sizes given for a database.
    if (database && parseLeadingNumber(job.splitText) >= 1000)
        return ValidationFailure{ValidationCheck::SplitDatabase, msg::kSplitDatabase};
    return std::nullopt;
}

VerdictDecision decideVerdict(DumpKind kind, std::optional<DumpVerdict> verdict) {
    if (!verdict) return {VerdictAction::Nothing, ""};
    // A matching verdict runs, a mismatching one aborts with its message, and an unknown format
    // asks the user.
    switch (*verdict) {
    case DumpVerdict::Structure:
        if (kind == DumpKind::Structure) return {VerdictAction::Run, ""};
        return {
            VerdictAction::WrongKind,
            "Wrong .RDF file, STRUCTURE RDF detected. Please select CONTENT RDF file.\r\nProcess aborted."};
    case DumpVerdict::Content:
        if (kind == DumpKind::Content) return {VerdictAction::Run, ""};
        return {
            VerdictAction::WrongKind,
            "Wrong .RDF file, CONTENT RDF detected. Please select STRUCTURE RDF file.\r\nProcess aborted."};
    case DumpVerdict::Unknown:
        return {VerdictAction::AskUnknown, "Wrong .RDF file, UNKNOWN RDF format\r\ndo you want to continue?"};
    }
    return {VerdictAction::Nothing, ""};
}

std::string noVerdictMessage(const std::string& dumpPath) {
    return "No verdict: " + dumpPath +
           " ended within its first 1000 start tags without a narrow or ExternalPage element; nothing was "
           "written";
}

ExtractorSettings extractorSettings(const JobSettings& job) {
    ExtractorSettings s;
    s.outputPath = job.outputPath;
    s.fields = job.fields;
    // The filter is trimmed only here, so the typed text stays intact in the job, and a blank
    // filter leaves s.filter unset.
    std::string filter = trimBlanks(job.filter);
    if (!filter.empty()) s.filter = filter;
    double split = parseLeadingNumber(job.splitText);
    // A size below 1000, including 0 or a negative one, leaves splitRows unset, which means one
    // file.
    if (split >= 1000) s.splitRows = split;
    return s;
}

void describeJob(const JobSettings& job, RunSummary& summary) {
    ExtractorSettings s = extractorSettings(job);
    summary.filter = s.filter ? *s.filter : "No";
    summary.splitFile = s.splitRows ? "Yes" : "No";
    summary.fileType = fileTypeText(job.dumpKind);
    summary.dumpPath = job.dumpPath;
    summary.outputPath = job.outputPath;
}

std::unique_ptr<Extractor> makeExtractor(const JobSettings& job, RunSummary& summary, FileOps& ops) {
    describeJob(job, summary);
    if (job.dumpKind == DumpKind::Structure)
        return std::make_unique<StructureExtractor>(extractorSettings(job), ops);
    return std::make_unique<ContentExtractor>(extractorSettings(job), ops);
}

std::string repairSummary(const RepairCounts& counts, const std::optional<std::string>& foreignEncoding) {
    // A declared foreign encoding wins over the counts, which are then not reported.
    if (foreignEncoding)
        return "none: the dump declares the encoding " + *foreignEncoding + " and was read as declared";
    return describeRepairs(counts);
}

std::vector<std::string> repairNoteLines(const std::vector<RepairNote>& notes) {
    std::vector<std::string> lines;
    for (const RepairNote& n : notes)
        lines.push_back("line " + std::to_string(n.line) + ", column " + std::to_string(n.column) + ": " +
                        n.what);
    return lines;
}

std::string formatSeconds(double seconds) {
    // The clock is good to a millisecond; more digits would be noise.
    return formatNumber(std::round(seconds * 1000.0) / 1000.0);
}

std::string runErrorMessage(const DumpHandler* handler, std::optional<ReadError> error,
                            const std::string& description, double seconds) {
    std::string t = "\r\n" + formatSeconds(seconds) + " Seconds";
    // The handler's own report comes first, a missing file gets a fixed text, and any other
    // failure shows the caller's description.
    if (handler && handler->hasReport()) return "Error : " + handler->errorMessage() + t;
    if (error == ReadError::FileNotFound) return "Error : File not found" + t;
    return "Error : " + description + t;
}

std::string failureHint(const DumpHandler* handler, bool repairing) {
    // With no handler, or a report below Error level, there is no hint.
    if (!handler ||
        (handler->reportLevel() != ReportLevel::Fatal && handler->reportLevel() != ReportLevel::Error))
        return "";
    switch (handler->errorCode()) {
    case XML_ERR_DOCUMENT_EMPTY:
        return kHintNotXml; // no "<" where the document should start
    case XML_ERR_DOCUMENT_END: {
        // Said of a file that ends before any element (empty, blanks, only
        // a declaration), and of a real document with more after its root:
        // only the first is not a dump at all. An extraction runs only after
        // the kind check has seen start tags.
        const auto* probe = dynamic_cast<const KindProbe*>(handler);
        // A probe that found zero records marks the empty or non-XML case, and a handler that is
        // not a KindProbe gets no hint.
        return probe && probe->recordsFound() == 0 ? kHintNotXml : "";
    }
    case XML_ERR_INVALID_CHAR:
        return repairing ? "" : kHintRepair; // "not proper UTF-8", a forbidden character
    default:
        return "";
    }
}

} // namespace tallowby
