#pragma once
// What the two extractors share: the field table, text collection and
// cleaning, row writing with splitting, error reports and finish().

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "DumpHandler.h"
#include "FieldValue.h"
#include "OutputFile.h"
#include "RowOutput.h"
#include "Wildcard.h"

namespace tallowby {

// What a run hands its extractor before the parse starts.
struct ExtractorSettings {
    std::string outputPath;          // data file 1; its last four characters are the extension
    FieldList fields;                // the output columns in order
    std::optional<std::string> filter; // the category path filter, trimmed; none when blank
    std::optional<double> splitRows;   // rows per data file when the output is split
};

class Extractor : public DumpHandler {
public:
    explicit Extractor(ExtractorSettings settings, FileOps& ops = systemFileOps())
        : m_settings(std::move(settings)), m_ops(&ops) {}
    ~Extractor() override;

    const ExtractorSettings& settings() const { return m_settings; }

    void startDocument() override;
    void characters(std::string_view text) override {
        if (!m_inElement || (m_settings.filter && !m_categoryMatches)) return;
        // A blank piece (spaces, TABs, line feeds) at the start of a text
        // cannot change its cleaned value, and most pieces are the
        // indentation after an end tag: skip them instead of collecting.
        if (m_text.empty() && isBlank(text)) return;
        m_text.append(text);
    }
    void endDocument() override;
    void error(const Locator& locator, const std::string& message, std::int32_t code) override;
    void fatalError(const Locator& locator, const std::string& message, std::int32_t code) override;
    void ignorableWarning(const Locator& locator, const std::string& message, std::int32_t code) override;
    // Closes the data file (every row made reaches it) and empties the field table.
    void finish() override;

    // The field table as it stands (empty once finished).
    const std::vector<FieldValue>& fieldValues() const { return m_values; }

protected:
    static bool isBlank(std::string_view s) {
        for (char c : s)
            if (c != ' ' && c != '\n' && c != '\t') return false;
        return true;
    }
    // The elements the extractors act on, told apart by length and a few
    // characters rather than a chain of string compares at every tag.
    enum class Tag : std::uint8_t { Other, Topic, Catid, Title, Description, ExternalPage };
    static Tag classify(std::string_view n) {
        switch (n.size()) {
        case 5:
            if (n == "Title") return Tag::Title;
            if (n == "Topic") return Tag::Topic;
            if (n == "catid") return Tag::Catid;
            return Tag::Other;
        case 11: return n == "Description" ? Tag::Description : Tag::Other;
        case 12: return n == "ExternalPage" ? Tag::ExternalPage : Tag::Other;
        default: return Tag::Other;
        }
    }

    // What a column is filled from. Which field names map to which role is
    // the extractor's business (fieldRole): a category's "name" is its Title.
    enum Role : int { CategoryId, CategoryPath, LinkId, Title, Url, Description, RoleCount, None = -1 };
    enum class TextTarget : std::uint8_t { CatId, Title, Description };

    virtual Role fieldRole(std::string_view name) const = 0;
    // The values and counts at the start of the document.
    virtual void initValues() = 0;
    virtual std::string filterPattern() const = 0;
    // The table a database output gets.
    virtual std::string tableName() const = 0;

    bool filtering() const { return m_settings.filter.has_value(); }
    bool categoryMatches() const { return m_categoryMatches; }

    void setNumber(Role r, double v) {
        for (int i : m_roleColumns[r]) m_values[i].setNumber(v);
    }
    void setString(Role r, std::string_view v) {
        for (int i : m_roleColumns[r]) m_values[i].setString(v);
    }
    // An attribute value as a column: a TAB or a line feed in it (written
    // as a character reference, which survives attribute normalisation)
    // would shift the row's columns or break the row in two, so both go, as
    // they do from element text.
    void setAttributeString(Role r, std::string_view v) {
        if (!std::memchr(v.data(), '\t', v.size()) && !std::memchr(v.data(), '\n', v.size())) {
            setString(r, v);
            return;
        }
        std::string clean;
        clean.reserve(v.size());
        for (char c : v)
            if (c != '\t' && c != '\n') clean += c;
        setString(r, clean);
    }
    // Moves text into the role's columns (copies for any beyond the first).
    void takeString(Role r, std::string& text) {
        const std::vector<int>& targets = m_roleColumns[r];
        for (std::size_t k = 1; k < targets.size(); ++k) m_values[targets[k]].setString(text);
        if (!targets.empty()) m_values[targets[0]].takeString(text);
    }
    // Applies the text collected since the last tag to the current element's field.
    void flushText() {
        if (!m_text.empty()) applyText();
    }
    void beginText(TextTarget target) {
        m_inElement = true;
        m_target = target;
    }
    void endText() { m_inElement = false; }
    // The first attribute of a Topic: the category path, and the filter's verdict.
    void takeCategoryPath(const Attributes& attributes);
    void writeRow();

private:
    void applyText();
    void report(ReportLevel level, const char* tag, const Locator& locator, const std::string& message,
                std::int32_t code);

    ExtractorSettings m_settings;
    std::unique_ptr<RowOutput> m_output; // made as the document starts
    FileOps* m_ops;
    std::vector<FieldValue> m_values;
    std::vector<int> m_roleColumns[RoleCount];
    bool m_open = false; // between the start of the document and finish()
    bool m_categoryMatches = false;
    bool m_inElement = false;
    TextTarget m_target = TextTarget::CatId;
    std::string m_text;
    WildcardPattern m_filter;
};

} // namespace tallowby
