#pragma once
// What the two extractors share: a SAX handler that feeds a RecordParser
// into a RowWriter, with the error reports and finish(). The extractor of
// each dump kind (StructureExtractor, ContentExtractor) is this with its
// record kind.

#include <optional>
#include <string>
#include <vector>

#include "engine/DumpHandler.h"
#include "engine/FieldValue.h"
#include "engine/OutputFile.h"
#include "engine/RecordParser.h"
#include "engine/RowWriter.h"

namespace tallowby {

class Extractor : public DumpHandler {
  public:
    Extractor(RecordKind kind, ExtractorSettings settings, FileOps& ops)
        : m_settings(std::move(settings)), m_writer(kind, m_settings, m_counts, m_published, ops) {}
    ~Extractor() override;

    const ExtractorSettings& settings() const { return m_settings; }
    RecordKind recordKind() const { return m_writer.kind(); }

    void endDocument() override;
    void error(const Locator& locator, const std::string& message, std::int32_t code) override;
    void fatalError(const Locator& locator, const std::string& message, std::int32_t code) override;
    void ignorableWarning(const Locator& locator, const std::string& message, std::int32_t code) override;
    // Closes the data file (every row made reaches it) and empties the field table.
    void finish() override;

    // The field table as it stands (empty once finished).
    const std::vector<FieldValue>& fieldValues() const { return m_writer.values(); }

    // The rows' side of the run, for a parse that replays records parsed
    // elsewhere in order.
    RowWriter& writer() { return m_writer; }

  protected:
    void report(ReportLevel level, const char* tag, const Locator& locator, const std::string& message,
                std::int32_t code);

    ExtractorSettings m_settings;
    RowWriter m_writer;
};

template <RecordKind Kind> class RecordExtractor : public Extractor {
  public:
    explicit RecordExtractor(ExtractorSettings settings, FileOps& ops = systemFileOps())
        : Extractor(Kind, std::move(settings), ops), m_parser(m_writer, m_settings.filter) {}

    void startDocument() override {
        m_writer.open();
        m_parser.reset();
    }
    void startElement(std::string_view, std::string_view localName, std::string_view,
                      const Attributes& attributes) override {
        m_parser.startElement(localName, attributes);
    }
    void characters(std::string_view text) override { m_parser.characters(text); }
    void endElement(std::string_view, std::string_view localName, std::string_view) override {
        m_parser.endElement(localName);
        if (endsRecord(Kind, localName)) m_writer.endRecord();
    }

  private:
    RecordParser<RowWriter, Kind> m_parser;
};

} // namespace tallowby
