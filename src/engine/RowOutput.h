#pragma once
// Where an extractor's rows go: TAB-separated text files beside a header
// file (the usual output), a table of an SQLite database when the output
// path ends in ".sqlite" or ".db", or a table of a PostgreSQL database when
// the output is a connection URI ("postgresql://..." or "postgres://...").

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FieldValue.h"

namespace tallowby {

class FileOps;

// One column's value in a row made away from the writer (BlockRows), its
// text living in the block of the dump it came from.
struct RowCell {
    FieldValue::Kind kind = FieldValue::Kind::Empty;
    double number = 0;
    std::string_view text;
};

class RowOutput {
  public:
    enum class ColumnType { Text, Integer };
    struct Column {
        std::string name; // the field's name as the job lists it ("{source}" for a constant)
        ColumnType type;
    };

    virtual ~RowOutput() = default;
    // At the start of the document: makes the output anew, replacing what an
    // earlier run of the same output left. Throws SaxError naming the file.
    virtual void open(const std::vector<Column>& columns) = 0;
    // One row, the values in column order. Throws SaxError on a failure.
    virtual void write(const std::vector<FieldValue>& values) = 0;
    // The end of the document: every row reaches its place, or this throws.
    virtual void close() = 0;
    // A run cut short (an error, STOP): keeps every row written so far and
    // never throws.
    virtual void abandon() noexcept = 0;
    // Data files made so far (a database counts as one).
    virtual std::uint64_t filesCreated() const = 0;

    // Whether rows may come as text already made (each row its values
    // joined by TABs, ended by CR LF), many at a time.
    virtual bool takesFormattedRows() const { return false; }
    // Such rows; rowEnds holds the offset past each row. rows is taken
    // (left empty). Throws SaxError on a failure.
    virtual void writeFormattedRows(std::string& rows, const std::vector<std::uint32_t>& rowEnds);
    // Whether rows may come as their values, many at a time (a database's
    // do: its columns keep their types).
    virtual bool takesCellRows() const { return false; }
    // Such rows: cells holds each row's values in column order, one row
    // after the other. Throws SaxError on a failure.
    virtual void writeCellRows(const std::vector<RowCell>& cells, std::size_t columns);
};

enum class OutputKind { TextFiles, Sqlite, Postgres };
// What the output names: a PostgreSQL URI, an SQLite database (the path
// ends in ".sqlite" or ".db", in any letter case) or text files.
OutputKind outputKind(std::string_view path);
// The output is a database of either kind: one table, no split.
bool isDatabaseOutput(std::string_view path);

// The output for a run: text files, split every splitRows rows when given,
// or a database table ("categories" or "links").
std::unique_ptr<RowOutput> makeRowOutput(const std::string& outputPath, std::optional<double> splitRows,
                                         const std::string& tableName, FileOps& ops);

} // namespace tallowby
