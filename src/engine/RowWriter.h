#pragma once
// The state a run carries from record to record, and the rows it writes.
// A record sets some of the column values (a category's id and path, a
// link's title...); a value stays until a later record sets it again, so a
// record without a Title repeats the previous one's. At the end of each
// record the writer counts it, asks the filter's verdict and writes the row.
//
// What a record sets comes from RecordParser, directly (one thread) or
// replayed in order from blocks parsed on other threads; both go through
// the same calls here, so both write the same rows.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DumpHandler.h"
#include "engine/FieldValue.h"
#include "engine/RowOutput.h"

namespace tallowby {

class FileOps;

// What a run hands its extractor before the parse starts.
struct ExtractorSettings {
    std::string outputPath;            // data file 1; its last four characters are the extension
    FieldList fields;                  // the output columns in order
    std::optional<std::string> filter; // the category path filter, trimmed; none when blank
    std::optional<double> splitRows;   // rows per data file when the output is split
};

// The record a dump is made of: a category (Topic) in the structure dump,
// a link (ExternalPage) in the content dump.
enum class RecordKind { Category, Link };

// What a column is filled from. Which field names map to which role depends
// on the record kind: a category's "name" is its Title.
enum Role : int { CategoryId, CategoryPath, LinkId, Title, Url, Description, RoleCount, NoRole = -1 };

// Which columns each role fills: what rows made away from the writer
// (BlockRows) need to know of it.
struct RowLayout {
    RecordKind kind = RecordKind::Link;
    bool filtering = false;
    std::size_t columns = 0;
    std::vector<int> roleColumns[RoleCount];
};

class RowWriter {
  public:
    // counts is kept up to date as records end; published gets a copy
    // another thread may read.
    RowWriter(RecordKind kind, const ExtractorSettings& settings, RunCounts& counts,
              PublishedCounts& published, FileOps& ops);
    ~RowWriter();

    RecordKind kind() const { return m_kind; }
    bool filtering() const { return m_filtering; }

    // The start of the document: the output made anew (or, after resume(),
    // the one already open kept), the values and counts at their start.
    // Throws SaxError when the output cannot be made.
    void open();
    // The end of the document: every row reaches the output, or this throws.
    void close();
    // A run cut short or failed: the output keeps every row written, and
    // nothing more can be written.
    void finish();
    bool isOpen() const { return m_open; }

    // The next open() keeps the output as it is and writes no row until the
    // count of rows passes rowsWritten: a run begun anew from the start of
    // the document after rowsWritten rows were already written.
    void resume(std::uint64_t rowsWritten);

    // ---- what a record sets, in document order
    // Element text counts only in a category the filter selects (always
    // without a filter); text-derived values are set only while this holds.
    bool takesText() const { return !m_filtering || m_categoryMatches; }
    void setNumber(Role r, double v) {
        for (int i : m_roleColumns[r])
            m_values[i].setNumber(v);
    }
    void setText(Role r, std::string_view v) {
        for (int i : m_roleColumns[r])
            m_values[i].setString(v);
    }
    // Moves text into the role's columns (copies for any beyond the first).
    void takeText(Role r, std::string& text) {
        const std::vector<int>& targets = m_roleColumns[r];
        for (std::size_t k = 1; k < targets.size(); ++k)
            m_values[targets[k]].setString(text);
        if (!targets.empty()) m_values[targets[0]].takeString(text);
    }
    // A Topic's path, and whether the filter selects it.
    void setCategoryPath(std::string_view path, bool matches) {
        setText(CategoryPath, path);
        if (m_filtering) m_categoryMatches = matches;
    }
    // The end of a record: counted, and written when the filter selects it.
    void endRecord() {
        if (!m_filtering) {
            m_counts.recordsFound += 1;
            m_counts.recordsTotal = m_counts.recordsFound;
            writeRow();
        } else {
            m_counts.recordsTotal += 1;
            if (m_categoryMatches) {
                m_counts.recordsFound += 1;
                writeRow();
            }
        }
        m_published.publish(m_counts);
    }

    // The values as they stand (empty once finished).
    const std::vector<FieldValue>& values() const { return m_values; }
    bool categoryMatches() const { return m_categoryMatches; }
    const RunCounts& counts() const { return m_counts; }
    RowLayout layout() const;

    // ---- rows made elsewhere (BlockRows), for a block of records at a time
    // The output takes whole runs of rows as text (a database does not),
    // and no rows are to be skipped.
    bool takesFormattedRows() const;
    bool takesCellRows() const;
    // Counts a block's records and rows as endRecord() would, one by one.
    void countBlock(std::uint64_t records, std::uint64_t rows);
    // Writes rows made for the records just counted; rowEnds holds the
    // offset past each row. rows is taken (left empty).
    void writeFormattedRows(std::string& rows, const std::vector<std::uint32_t>& rowEnds);
    // The same, the rows as their values (see RowOutput::writeCellRows).
    void writeCellRows(const std::vector<RowCell>& cells);

    // The table a database output gets.
    static const char* tableName(RecordKind kind) {
        return kind == RecordKind::Category ? "categories" : "links";
    }
    static Role fieldRole(RecordKind kind, std::string_view name);

  private:
    void writeRow() {
        if (m_kind == RecordKind::Link) setNumber(LinkId, static_cast<double>(m_counts.recordsFound));
        if (m_counts.recordsFound <= m_rowsWritten) return; // written before the run began anew
        write();
    }
    void write();
    void requireOpen() const; // throws when the output was closed

    RecordKind m_kind;
    const ExtractorSettings& m_settings;
    RunCounts& m_counts;
    PublishedCounts& m_published;
    FileOps* m_ops;
    bool m_filtering;
    std::unique_ptr<RowOutput> m_output; // made at the first open()
    std::vector<FieldValue> m_values;
    std::vector<int> m_roleColumns[RoleCount];
    bool m_open = false; // between open() and close() or finish()
    bool m_categoryMatches = false;
    bool m_resume = false;
    std::uint64_t m_rowsWritten = 0;
};

} // namespace tallowby
