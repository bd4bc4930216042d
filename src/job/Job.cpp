#include "Job.h"

#include <cmath>
#include <sys/stat.h>

#include "NumberText.h"

namespace tallowby {

std::string fileTypeText(int listIndex) {
    if (listIndex == kStructureDump) return "Category hierarchy information";
    if (listIndex == kContentDump) return "Links within each category";
    return "";
}

FieldList defaultFields(int listIndex) {
    if (listIndex == kContentDump)
        return {{"link_id", ""}, {"category_id", ""}, {"category_path", ""},
                {"title", ""},   {"url", ""},         {"description", ""}};
    return {{"category_id", ""}, {"name", ""}, {"category_path", ""}};
}

std::string trimBlanks(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

bool fileExists(const std::string& path) {
    struct stat st{};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void makeOutputWritable(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
        ::chmod(path.c_str(), st.st_mode | S_IWUSR);
}

std::optional<ValidationFailure> validateJob(JobSettings& job,
                                             const std::function<bool(const std::string&)>& exists) {
    if (job.txtIn.empty()) return ValidationFailure{1, msg::kNoInput};
    if (!exists(job.txtIn)) return ValidationFailure{2, msg::kInputMissing};
    if (job.Fxc.empty()) return ValidationFailure{3, msg::kNoFields};
    if (!job.txtSplit.empty()) {
        double split = parseLeadingNumber(job.txtSplit);
        if (split != 0 && split < 1000) return ValidationFailure{4, msg::kSplitTooSmall};
    }
    if (job.txtOut.empty()) return ValidationFailure{5, msg::kNoOutput};
    std::string_view ext = std::string_view(job.txtOut).substr(job.txtOut.size() >= 4 ? job.txtOut.size() - 4 : 0);
    if (ext != ".txt" && ext != ".csv" && ext != ".tab" && ext != ".asc") {
        job.txtOut += ".txt";
        return ValidationFailure{6, msg::kBadExtension};
    }
    return std::nullopt;
}

VerdictDecision decideVerdict(int listIndex, std::string_view reason) {
    if (reason == "ISSTRUCTURE") {
        if (listIndex == kStructureDump) return {VerdictAction::Run, ""};
        return {VerdictAction::WrongKind,
                "Wrong .RDF file, STRUCTURE RDF detected. Please select CONTENT RDF file.\r\nProcess aborted."};
    }
    if (reason == "ISCONTENT") {
        if (listIndex == kContentDump) return {VerdictAction::Run, ""};
        return {VerdictAction::WrongKind,
                "Wrong .RDF file, CONTENT RDF detected. Please select STRUCTURE RDF file.\r\nProcess aborted."};
    }
    if (reason == "ISUNKNOWN")
        return {VerdictAction::AskUnknown, "Wrong .RDF file, UNKNOWN RDF format\r\ndo you want to continue?"};
    return {VerdictAction::Nothing, ""};
}

RunOptions runOptions(const JobSettings& job) {
    RunOptions o;
    std::string filter = trimBlanks(job.txtFilter);
    o.useFilter = !filter.empty();
    o.SumFilter = o.useFilter ? filter : "No";
    if (o.useFilter) o.strFilter = filter;
    double split = parseLeadingNumber(job.txtSplit);
    o.useSplit = split >= 1000;
    if (o.useSplit) o.dblSplit = split;
    o.SumSplitFile = o.useSplit ? "Yes" : "No";
    return o;
}

std::unique_ptr<ExtractorBase> makeExtractor(const JobSettings& job, RunSummary& summary, FileOps& ops) {
    std::unique_ptr<ExtractorBase> h;
    if (job.Lst == kStructureDump)
        h = std::make_unique<clsStructure>(ops);
    else
        h = std::make_unique<clsContent>(ops);
    RunOptions o = runOptions(job);
    h->useFilter = o.useFilter;
    h->strFilter = o.strFilter;
    h->useSplit = o.useSplit;
    h->dblSplit = o.dblSplit;
    h->FileOut = job.txtOut;
    h->Fields = job.Fxc;
    summary.SumFilter = o.SumFilter;
    summary.SumSplitFile = o.SumSplitFile;
    summary.SumFileType = fileTypeText(job.Lst);
    summary.SumRdfFile = job.txtIn;
    summary.SumOutput = job.txtOut;
    return h;
}

std::string formatSeconds(double seconds) {
    // The clock is good to a millisecond; more digits would be noise.
    return formatNumber(std::round(seconds * 1000.0) / 1000.0);
}

std::string errorPathMessage(const HandlerBase* handler, std::int32_t number, const std::string& description,
                             double seconds) {
    std::string t = "\r\n" + formatSeconds(seconds) + " Seconds";
    if (handler && (handler->errorHappen || handler->errorErr || handler->errorWarn))
        return "Error : " + handler->errMsg + t;
    if (number == kErrFileNotFound) return "Error : File not found" + t;
    return "Error : " + description + t;
}

} // namespace tallowby
