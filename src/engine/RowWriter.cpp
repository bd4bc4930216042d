#include "engine/RowWriter.h"

#include "engine/OutputFile.h"
#include "engine/SaxReader.h"

namespace tallowby {

RowWriter::RowWriter(RecordKind kind, const ExtractorSettings& settings, RunCounts& counts,
                     PublishedCounts& published, FileOps& ops)
    : m_kind(kind), m_settings(settings), m_counts(counts), m_published(published), m_ops(&ops),
      m_filtering(settings.filter.has_value()) {}

RowWriter::~RowWriter() = default;

Role RowWriter::fieldRole(RecordKind kind, std::string_view name) {
    if (name == "category_id") return CategoryId;
    if (name == "category_path") return CategoryPath;
    if (kind == RecordKind::Category) return name == "name" ? Title : NoRole;
    if (name == "link_id") return LinkId;
    if (name == "title") return Title;
    if (name == "url") return Url;
    if (name == "description") return Description;
    return NoRole;
}

void RowWriter::open() {
    const FieldList& fields = m_settings.fields;
    m_values.assign(fields.size(), FieldValue());
    for (auto& r : m_roleColumns)
        r.clear();
    std::vector<RowOutput::Column> columns;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldDef& f = fields[i];
        RowOutput::ColumnType type = RowOutput::ColumnType::Text;
        if (isConstantField(f.name)) {
            m_values[i].setString(f.defaultValue);
        } else {
            Role r = fieldRole(m_kind, f.name);
            if (r != NoRole) m_roleColumns[r].push_back(static_cast<int>(i));
            if (r == CategoryId || r == LinkId) type = RowOutput::ColumnType::Integer;
        }
        columns.push_back({f.name, type});
    }

    if (m_resume) {
        // The output stays open, holding the rows already written.
        m_resume = false;
    } else {
        // An output that cannot be made stops the run here with its name and
        // the reason, rather than at some later record or not at all.
        m_rowsWritten = 0;
        if (m_output) m_output->abandon();
        if (!m_output)
            m_output = makeRowOutput(m_settings.outputPath, m_settings.splitRows, tableName(m_kind), *m_ops);
        m_output->open(columns);
    }
    m_counts.filesCreated = m_output->filesCreated();
    m_open = true;
    m_categoryMatches = false;

    setNumber(CategoryId, 0);
    setText(Title, "");
    if (m_kind == RecordKind::Category) {
        setText(CategoryPath, "");
        m_counts.recordsFound = 0;
        // The count of categories read starts at 2 (without a filter it
        // follows the rows written as soon as the first category ends).
        m_counts.recordsTotal = 2;
    } else {
        setNumber(LinkId, 0);
        // A link before any category shows the path as 0, not as nothing.
        setNumber(CategoryPath, 0);
        setText(Url, "");
        setText(Description, "");
        m_counts.recordsFound = 0;
        m_counts.recordsTotal = 0;
    }
    m_published.publish(m_counts);
}

void RowWriter::close() {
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

void RowWriter::finish() {
    if (m_output) m_output->abandon();
    m_values.clear();
    for (auto& r : m_roleColumns)
        r.clear();
    m_open = false;
}

void RowWriter::resume(std::uint64_t rowsWritten) {
    m_resume = m_output != nullptr;
    m_rowsWritten = rowsWritten;
}

void RowWriter::requireOpen() const {
    // After finish() (an error report, or a cancel) nothing more can be
    // written; stopping here keeps a run from ending as done with rows lost.
    if (!m_open)
        throw SaxError(ReadError::WriteFailed, "The output was closed after an earlier error; " +
                                                   m_settings.outputPath +
                                                   " holds the rows written before it");
}

RowLayout RowWriter::layout() const {
    RowLayout l;
    l.kind = m_kind;
    l.filtering = m_filtering;
    l.columns = m_values.size();
    for (int r = 0; r < RoleCount; ++r)
        l.roleColumns[r] = m_roleColumns[r];
    return l;
}

bool RowWriter::takesFormattedRows() const {
    return m_output && m_output->takesFormattedRows() && m_rowsWritten == 0;
}

bool RowWriter::takesCellRows() const {
    return m_output && m_output->takesCellRows() && m_rowsWritten == 0;
}

void RowWriter::writeCellRows(const std::vector<RowCell>& cells) {
    requireOpen();
    m_output->writeCellRows(cells, m_values.size());
    m_counts.filesCreated = m_output->filesCreated();
    m_published.publish(m_counts);
}

void RowWriter::countBlock(std::uint64_t records, std::uint64_t rows) {
    if (!m_filtering) {
        m_counts.recordsFound += records;
        if (records) m_counts.recordsTotal = m_counts.recordsFound;
    } else {
        m_counts.recordsTotal += records;
        m_counts.recordsFound += rows;
    }
    if (rows && m_kind == RecordKind::Link) setNumber(LinkId, static_cast<double>(m_counts.recordsFound));
}

void RowWriter::writeFormattedRows(std::string& rows, const std::vector<std::uint32_t>& rowEnds) {
    requireOpen();
    m_output->writeFormattedRows(rows, rowEnds);
    m_counts.filesCreated = m_output->filesCreated();
    m_published.publish(m_counts);
}

void RowWriter::write() {
    requireOpen();
    m_output->write(m_values);
    m_counts.filesCreated = m_output->filesCreated();
}

} // namespace tallowby
