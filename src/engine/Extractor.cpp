#include "Extractor.h"

#include <algorithm>
#include <cstring>

#include "NumberText.h"

namespace tallowby {

Extractor::~Extractor() = default;

void Extractor::startDocument() {
    if (m_callbacks) m_callbacks->refreshProgress();
    if (m_output) m_output->abandon();
    m_categoryMatches = false;

    const FieldList& fields = m_settings.fields;
    m_values.assign(fields.size(), FieldValue());
    for (auto& r : m_roleColumns) r.clear();
    std::vector<RowOutput::Column> columns;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        RowOutput::ColumnType type = RowOutput::ColumnType::Text;
        if (isConstantField(f.name)) {
            m_values[i].setString(f.defaultValue);
        } else {
            Role r = fieldRole(f.name);
            if (r != None) m_roleColumns[r].push_back(static_cast<int>(i));
            if (r == CategoryId || r == LinkId) type = RowOutput::ColumnType::Integer;
        }
        columns.push_back({f.name, type});
    }

    // An output that cannot be made stops the run here with its name and
    // the reason, rather than at some later record or not at all.
    if (!m_output) m_output = makeRowOutput(m_settings.outputPath, m_settings.splitRows, tableName(), *m_ops);
    m_output->open(columns);
    m_counts.filesCreated = m_output->filesCreated();
    m_open = true;

    initValues();
    m_inElement = false;
    m_text.clear();
    if (filtering()) m_filter = WildcardPattern(filterPattern());
}

void Extractor::endDocument() {
    // Unlike finish(), a failure of the last write is reported: the run
    // must not end as done with rows missing from the file.
    m_open = false;
    try {
        if (m_output) m_output->close();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void Extractor::finish() {
    if (m_output) m_output->abandon();
    m_values.clear();
    for (auto& r : m_roleColumns) r.clear();
    m_open = false;
}

void Extractor::report(ReportLevel level, const char* tag, const Locator& locator, const std::string& message,
                       std::int32_t code) {
    setReport(level, tag + message + " " + std::to_string(code) + " (" + std::to_string(locator.lineNumber()) +
                         "," + std::to_string(locator.columnNumber()) + ")");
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

void Extractor::applyText() {
    std::string& t = m_text;
    // Most texts hold no TAB or line feed: look before rewriting.
    if (std::memchr(t.data(), '\t', t.size()) || std::memchr(t.data(), '\n', t.size()))
        t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '\t' || c == '\n'; }), t.end());
    if (!t.empty() && t.back() == ' ') t.erase(t.find_last_not_of(' ') + 1);
    if (!t.empty() && t.front() == ' ') t.erase(0, t.find_first_not_of(' '));
    if (!t.empty()) {
        switch (m_target) {
        case TextTarget::CatId:
            if (auto n = parseDecimal(t)) setNumber(CategoryId, *n);
            break;
        case TextTarget::Title: takeString(Title, t); break;
        case TextTarget::Description: takeString(Description, t); break;
        }
    }
    t.clear();
}

void Extractor::takeCategoryPath(const Attributes& attributes) {
    if (attributes.length() == 0) return;
    std::string_view path = attributes.value(0);
    setAttributeString(CategoryPath, path);
    if (filtering()) m_categoryMatches = m_filter.matches(path);
}

void Extractor::writeRow() {
    // After finish() (an error report, or a cancel) nothing more can be
    // written; stopping here keeps a run from ending as done with rows lost.
    if (!m_open)
        throw SaxError(kErrWriteFailed, "The output was closed after an earlier error; " + m_settings.outputPath +
                                            " holds the rows written before it");
    m_output->write(m_values);
    m_counts.filesCreated = m_output->filesCreated();
}

} // namespace tallowby
