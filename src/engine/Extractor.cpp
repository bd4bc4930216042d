/*
 * Gives the extractors their end-of-document close and their error reports: each report builds the
 * run's message from tag, text, code and position, records it with its level, then closes the data
 * file through finish().
 */
#include "engine/Extractor.h"

namespace tallowby {

Extractor::~Extractor() = default;

void Extractor::endDocument() {
    m_writer.close();
}

void Extractor::finish() {
    m_writer.finish();
}

void Extractor::report(ReportLevel level, const char* tag, const Locator& locator, const std::string& message,
                       std::int32_t code) {
    setReport(level,
              tag + message + " " + std::to_string(code) + " (" + std::to_string(locator.lineNumber()) + "," +
                  std::to_string(locator.columnNumber()) + ")",
              code);
    finish();
}

void Extractor::error(const Locator& locator, const std::string& message, std::int32_t code) {
    report(ReportLevel::Error, "[Err] ", locator, message, code);
}
void Extractor::fatalError(const Locator& locator, const std::string& message, std::int32_t code) {
    report(ReportLevel::Fatal, "[Fatal] ", locator, message, code);
}
void Extractor::ignorableWarning(const Locator& locator, const std::string& message, std::int32_t code) {
    report(ReportLevel::Warning, "[Warn] ", locator, message, code);
}

} // namespace tallowby
