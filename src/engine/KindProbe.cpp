#include "engine/KindProbe.h"

#include "engine/RunControl.h"

namespace tallowby {

const char* verdictText(DumpVerdict verdict) {
    switch (verdict) {
    case DumpVerdict::Structure:
        return "ISSTRUCTURE";
    case DumpVerdict::Content:
        return "ISCONTENT";
    case DumpVerdict::Unknown:
        break;
    }
    return "ISUNKNOWN";
}

std::optional<DumpVerdict> verdictFromText(std::string_view text) {
    for (DumpVerdict v : {DumpVerdict::Structure, DumpVerdict::Content, DumpVerdict::Unknown})
        if (text == verdictText(v)) return v;
    return std::nullopt;
}

// The first tag that decides wins; the parse ends at it when the probe was
// given the run's control.
void KindProbe::decide(DumpVerdict verdict) {
    if (m_verdict) return;
    m_verdict = verdict;
    if (m_control) m_control->requestStop();
}

void KindProbe::startElement(std::string_view, std::string_view localName, std::string_view,
                             const Attributes&) {
    if (m_verdict) return;
    if (m_counts.recordsFound >= kTagLimit) return decide(DumpVerdict::Unknown);
    m_counts.recordsFound += 1;
    publishCounts();
    if (localName == "ExternalPage")
        decide(DumpVerdict::Content);
    else if (localName == "narrow")
        decide(DumpVerdict::Structure);
}

// The probe's reports run tag, message and code together, unlike the
// extractors' (which add blanks and the position).
void KindProbe::error(const Locator&, const std::string& message, std::int32_t code) {
    setReport(ReportLevel::Error, "[Err]" + message + std::to_string(code), code);
}
void KindProbe::fatalError(const Locator&, const std::string& message, std::int32_t code) {
    setReport(ReportLevel::Fatal, "[Fatal]" + message + std::to_string(code), code);
}
void KindProbe::ignorableWarning(const Locator&, const std::string& message, std::int32_t code) {
    setReport(ReportLevel::Warning, "[Warn]" + message + std::to_string(code), code);
}

} // namespace tallowby
