#include "KindProbe.h"

namespace tallowby {

void KindProbe::verdict(const char* reason) {
    if (m_callbacks) m_callbacks->onVerdict(reason);
}

void KindProbe::startElement(std::string_view, std::string_view localName, std::string_view, const Attributes&) {
    if (m_counts.recordsFound >= kTagLimit) verdict("ISUNKNOWN");
    m_counts.recordsFound += 1;
    if (localName == "ExternalPage")
        verdict("ISCONTENT");
    else if (localName == "narrow")
        verdict("ISSTRUCTURE");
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
