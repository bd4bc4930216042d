/*
 * Picks the row output for an output path and writes TAB-separated rows, optionally split over
 * numbered data files. The kind comes from the path alone: a PostgreSQL URI first, then a .sqlite
 * or .db ending in any ASCII case, otherwise text. open must run before any rows. After it, write
 * takes one row and writeFormattedRows takes a batch, and both count rows in m_fileRows, so a
 * split falls at the same row either way.
 */
#include "engine/TextOutput.h"

#include "engine/DatabaseOutput.h"
#include "engine/PostgresOutput.h"
#include "engine/PostgresUri.h"

#include <stdexcept>

namespace tallowby {

bool isDatabaseOutput(std::string_view path) {
    return outputKind(path) != OutputKind::TextFiles;
}

OutputKind outputKind(std::string_view path) {
    if (isPostgresUri(path)) return OutputKind::Postgres;
    auto endsWith = [&](std::string_view ext) {
        // The path's tail is compared with a lower-case ending, and only the path's ASCII letters
        // are lowered, so "Out.DB" counts as SQLite.
        if (path.size() < ext.size()) return false;
        for (std::size_t i = 0; i < ext.size(); ++i) {
            char c = path[path.size() - ext.size() + i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != ext[i]) return false;
        }
        return true;
    };
    return endsWith(".sqlite") || endsWith(".db") ? OutputKind::Sqlite : OutputKind::TextFiles;
}

std::unique_ptr<RowOutput> makeRowOutput(const std::string& outputPath, std::optional<double> splitRows,
                                         const std::string& tableName, FileOps& ops) {
    switch (outputKind(outputPath)) {
    case OutputKind::Sqlite:
        return std::make_unique<DatabaseOutput>(outputPath, tableName);
    case OutputKind::Postgres:
        return std::make_unique<PostgresOutput>(outputPath, tableName);
    case OutputKind::TextFiles:
        break;
    }
    return std::make_unique<TextOutput>(outputPath, splitRows, ops);
}

void TextOutput::open(const std::vector<Column>& columns) {
    m_out.abandon();
    m_fileRows = 0;
    m_files = 1;
    std::string header;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) header += '\t';
        header += columns[i].name;
    }
    header += "\r\n";
    // A file that cannot be created stops the run here with its name and
    // the reason, rather than at some later record or not at all.
    removeEarlierParts(m_path, *m_ops);
    writeWholeFile(headerFileName(m_path), header, *m_ops);
    m_out.create(m_path);
}

void RowOutput::writeFormattedRows(std::string&, const std::vector<std::uint32_t>&) {
    throw std::logic_error("this output takes its rows one by one");
}

void RowOutput::writeCellRows(const std::vector<RowCell>&, std::size_t) {
    throw std::logic_error("this output takes its rows as text");
}

void TextOutput::writeFormattedRows(std::string& rows, const std::vector<std::uint32_t>& rowEnds) {
    if (!m_splitRows) {
        m_out.writeLines(rows);
        return;
    }
    // Split: the rows go to the files one run at a time, a new file started
    // where write() would start it.
    std::size_t from = 0;
    std::size_t rowStart = 0;
    // With split 1000, m_fileRows 999 and rowEnds 10, 20, 30, the first row fills the file. The
    // second row finds 1000, so bytes 0 to 10 are written before a new file starts. Bytes 10 to 30
    // follow after the loop, which leaves m_fileRows at 2.
    for (std::uint32_t end : rowEnds) {
        if (m_fileRows >= *m_splitRows) {
            if (rowStart > from) m_out.write(std::string_view(rows).substr(from, rowStart - from));
            m_out.endLine();
            nextFile();
            from = rowStart;
        }
        m_fileRows += 1;
        rowStart = end;
    }
    if (rowStart > from) m_out.write(std::string_view(rows).substr(from, rowStart - from));
    m_out.endLine();
    rows.clear();
}

void TextOutput::nextFile() {
    // m_files grows before the name is made, so the first split creates part 2.
    m_files += 1;
    m_fileRows = 0;
    m_out.close();
    m_out.create(dataFileName(m_path, m_files));
}

} // namespace tallowby
