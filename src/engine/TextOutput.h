#pragma once
// The TAB-separated output: a header file with the column names beside one
// data file, or several when the rows are split ("links.txt",
// "links00002.txt", ...), every line ended by CR LF.

#include "engine/OutputFile.h"
#include "engine/RowOutput.h"

namespace tallowby {

class TextOutput final : public RowOutput {
  public:
    TextOutput(std::string outputPath, std::optional<double> splitRows, FileOps& ops)
        : m_path(std::move(outputPath)), m_splitRows(splitRows), m_out(ops), m_ops(&ops) {}

    void open(const std::vector<Column>& columns) override;
    void write(const std::vector<FieldValue>& values) override {
        if (m_splitRows) {
            // ">=" rather than "==": the same for whole split sizes, and a
            // fractional one still splits instead of never.
            if (m_fileRows >= *m_splitRows) nextFile();
            m_fileRows += 1;
        }
        // The row is built straight into the output buffer.
        std::string& row = m_out.pending();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) row += '\t';
            values[i].appendTo(row);
        }
        row += "\r\n";
        m_out.endLine();
    }
    bool takesFormattedRows() const override { return true; }
    void writeFormattedRows(std::string& rows, const std::vector<std::uint32_t>& rowEnds) override;
    void close() override { m_out.close(); }
    void abandon() noexcept override { m_out.abandon(); }
    std::uint64_t filesCreated() const override { return m_files; }

  private:
    void nextFile();

    std::string m_path;
    std::optional<double> m_splitRows;
    OutputFile m_out;
    FileOps* m_ops;
    double m_fileRows = 0;
    std::uint64_t m_files = 0;
};

} // namespace tallowby
