#pragma once
// A block of the dump parsed on a thread of its own, as the rows it makes.
//
// A worker's parse records, in order, what each element of the block sets
// and where each record ends (BlockOps). What the block's rows hold also
// depends on the values the records before the block left behind (a link
// carries the category of the last Topic, a record without a Title repeats
// the previous one's) and on how many rows came before (a link's id). So
// the work is split in three:
//   - summarize(): what the block leaves behind, for either filter verdict
//     it may start under. Cheap (no text is copied), on the worker.
//   - applySummary(): carries a block's effect into the RowWriter, on the
//     thread that takes the blocks in order: a handful of values per block.
//   - formatRows(): the block's rows as text, given the values and counts it
//     starts from, on a worker again, in parallel with other blocks.
// formatRows() writes exactly what the RowWriter would for the same records.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FieldValue.h"
#include "engine/RowWriter.h"

namespace tallowby {

enum class OpKind : std::uint8_t { Number, ElementText, AttributeText, CategoryPath, RecordEnd };

struct Op {
    OpKind kind;
    std::uint8_t role;
    bool matches; // CategoryPath: the filter selects it
    std::uint32_t length;
    std::uint64_t offset; // into the block's text
    double number;
};

// What a block's records set, in order, and the text they set it to.
struct BlockOps {
    std::vector<Op> ops;
    std::string text;
    std::string_view textOf(const Op& op) const { return {text.data() + op.offset, op.length}; }
    void clear() {
        ops.clear();
        text.clear();
    }
};

// The sink a worker's RecordParser tells: everything is kept, element text
// too, since only the records before the block tell whether the filter
// selects the category it belongs to.
class OpRecorder {
  public:
    explicit OpRecorder(BlockOps& out) : m_out(out) {}
    bool takesText() const { return true; }
    void setNumber(Role r, double v) {
        m_out.ops.push_back({OpKind::Number, std::uint8_t(r), false, 0, 0, v});
    }
    void takeText(Role r, std::string& text) { add(OpKind::ElementText, r, text, false); }
    void setText(Role r, std::string_view text) { add(OpKind::AttributeText, r, text, false); }
    void setCategoryPath(std::string_view path, bool matches) {
        add(OpKind::CategoryPath, CategoryPath, path, matches);
    }
    void endRecord() { m_out.ops.push_back({OpKind::RecordEnd, 0, false, 0, 0, 0}); }

  private:
    void add(OpKind kind, Role r, std::string_view text, bool matches) {
        m_out.ops.push_back({kind, std::uint8_t(r), matches, static_cast<std::uint32_t>(text.size()),
                             static_cast<std::uint64_t>(m_out.text.size()), 0});
        m_out.text.append(text);
    }
    BlockOps& m_out;
};

// What a block leaves behind when it starts under one filter verdict.
struct BlockSummary {
    static constexpr std::int64_t kUnset = -1;
    std::int64_t lastOp[RoleCount]; // the op that last set each role, or kUnset
    std::uint64_t records = 0;      // records that end in the block
    std::uint64_t rows = 0;         // of them, those the filter selects
};

// The block's summary when it starts under startMatches (the verdict of the
// last Topic before it; without a filter it makes no difference).
BlockSummary summarize(const BlockOps& block, bool filtering, bool startMatches);

// The writer's state before a block: the values its rows start from.
struct RowStart {
    std::vector<FieldValue> values;
    std::uint64_t recordsFound = 0;
    bool categoryMatches = false;
};

// Carries the block's effect into the writer, as replaying its records one
// by one would, without making rows.
void applySummary(RowWriter& writer, const BlockOps& block, const BlockSummary& summary);
// The same on a copy of the writer's state: where the next block starts.
void advanceStart(RowStart& state, const RowLayout& layout, const BlockOps& block,
                  const BlockSummary& summary);

// Replays a block's records into the writer one by one (the writer makes
// and writes every row); false when the control asked to stop after a
// record (the records before it are all written).
class RunControl;
bool replayBlock(const BlockOps& block, RowWriter& writer, RunControl* control);

// The block's rows as the writer would write them, each ended by CR LF,
// appended to rows. start: the writer's state before the block. rowEnds,
// when given, gets the offset just past each row.
void formatRows(const BlockOps& block, const RowLayout& layout, const RowStart& start, std::string& rows,
                std::vector<std::uint32_t>* rowEnds);
// The same rows as their values, each row's cells in column order, one row
// after the other (text living in block and start), for an output that
// keeps its columns' types.
void formatCells(const BlockOps& block, const RowLayout& layout, const RowStart& start,
                 std::vector<RowCell>& cells);

} // namespace tallowby
