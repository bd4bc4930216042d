/*
 * Turns a block's recorded ops into the block's effect and its rows. summarize scans the ops once
 * and finds, for each role, the last op that sets it, plus how many records end and how many the
 * filter selects. applySummary and advanceStart carry those last values into a RowWriter or into a
 * RowStart copy, so the next block's start is known without forming any rows. makeRows replays the
 * ops over cells seeded from a RowStart; formatRows renders each selected row as TAB text with CR
 * LF, and formatCells keeps the cells. replayBlock instead feeds every op to the writer itself.
 */
#include "engine/BlockRows.h"

#include "engine/NumberText.h"
#include "engine/RunControl.h"

namespace tallowby {

BlockSummary summarize(const BlockOps& block, bool filtering, bool startMatches) {
    BlockSummary s;
    // Every role starts unset, so applySummary and advanceStart leave alone the roles the block
    // never touches.
    for (auto& last : s.lastOp)
        last = BlockSummary::kUnset;
    bool matches = startMatches;
    const std::size_t count = block.ops.size();
    for (std::size_t k = 0; k < count; ++k) {
        const Op& op = block.ops[k];
        switch (op.kind) {
        case OpKind::Number:
        case OpKind::ElementText:
            // Element text counts only in a category the filter selects.
            if (!filtering || matches) s.lastOp[op.role] = static_cast<std::int64_t>(k);
            break;
        case OpKind::AttributeText:
            s.lastOp[op.role] = static_cast<std::int64_t>(k);
            break;
        case OpKind::CategoryPath:
            s.lastOp[CategoryPath] = static_cast<std::int64_t>(k);
            // The verdict follows each CategoryPath, so later ops use the latest category.
            if (filtering) matches = op.matches;
            break;
        case OpKind::RecordEnd:
            s.records += 1;
            // records counts every record end; rows counts only those that end while selected.
            if (!filtering || matches) s.rows += 1;
            break;
        }
    }
    return s;
}

void applySummary(RowWriter& writer, const BlockOps& block, const BlockSummary& summary) {
    for (int r = 0; r < RoleCount; ++r) {
        // An unset role keeps the writer's earlier value, as a record without a Title repeats the
        // previous one.
        if (summary.lastOp[r] == BlockSummary::kUnset) continue;
        const Op& op = block.ops[static_cast<std::size_t>(summary.lastOp[r])];
        switch (op.kind) {
        case OpKind::Number:
            writer.setNumber(Role(r), op.number);
            break;
        case OpKind::CategoryPath:
            writer.setCategoryPath(block.textOf(op), op.matches);
            break;
        default:
            writer.setText(Role(r), block.textOf(op));
            break;
        }
    }
    writer.countBlock(summary.records, summary.rows);
}

void advanceStart(RowStart& state, const RowLayout& layout, const BlockOps& block,
                  const BlockSummary& summary) {
    for (int r = 0; r < RoleCount; ++r) {
        if (summary.lastOp[r] == BlockSummary::kUnset) continue;
        const Op& op = block.ops[static_cast<std::size_t>(summary.lastOp[r])];
        // Every column mapped to the role takes the value; a role with no column changes nothing.
        for (int i : layout.roleColumns[r]) {
            if (op.kind == OpKind::Number)
                state.values[i].setNumber(op.number);
            else
                state.values[i].setString(block.textOf(op));
        }
        if (op.kind == OpKind::CategoryPath && layout.filtering) state.categoryMatches = op.matches;
    }
    state.recordsFound += summary.rows;
    // Example: recordsFound 100 and 5 rows give 105, the id of the block's last row, just as
    // makeRows numbers them.
    if (summary.rows && layout.kind == RecordKind::Link)
        for (int i : layout.roleColumns[LinkId])
            state.values[i].setNumber(static_cast<double>(state.recordsFound));
}

bool replayBlock(const BlockOps& block, RowWriter& writer, RunControl* control) {
    for (const Op& op : block.ops) {
        switch (op.kind) {
        case OpKind::Number:
            // A writer that takes no text skips element text and numbers; attribute text and
            // category paths always pass.
            if (writer.takesText()) writer.setNumber(Role(op.role), op.number);
            break;
        case OpKind::ElementText:
            if (writer.takesText()) writer.setText(Role(op.role), block.textOf(op));
            break;
        case OpKind::AttributeText:
            writer.setText(Role(op.role), block.textOf(op));
            break;
        case OpKind::CategoryPath:
            writer.setCategoryPath(block.textOf(op), op.matches);
            break;
        case OpKind::RecordEnd:
            writer.endRecord();
            // Asked once the record is written, as the one-thread parse asks
            // after the end tag that writes it.
            if (control && control->shouldStop()) return false;
            break;
        }
    }
    return true;
}

namespace {

// Plays a block's records against the values it starts from, as the writer
// would, and hands each row the filter selects to emit (its cells in
// column order, text living in the block or in start).
template <class Emit>
void makeRows(const BlockOps& block, const RowLayout& layout, const RowStart& start, Emit&& emit) {
    // Columns that start has no value for keep default cells.
    std::vector<RowCell> cells(layout.columns);
    for (std::size_t i = 0; i < layout.columns && i < start.values.size(); ++i) {
        const FieldValue& v = start.values[i];
        cells[i].kind = v.kind();
        cells[i].number = v.number();
        cells[i].text = v.string();
    }
    auto setNumber = [&](int role, double value) {
        for (int i : layout.roleColumns[role]) {
            cells[i].kind = FieldValue::Kind::Number;
            cells[i].number = value;
        }
    };
    auto setText = [&](int role, std::string_view text) {
        for (int i : layout.roleColumns[role]) {
            cells[i].kind = FieldValue::Kind::String;
            cells[i].text = text;
        }
    };
    const bool filtering = layout.filtering;
    // Only link records with an id column get numbered.
    const bool numbered = layout.kind == RecordKind::Link && !layout.roleColumns[LinkId].empty();
    bool matches = start.categoryMatches;
    std::uint64_t found = start.recordsFound;
    for (const Op& op : block.ops) {
        switch (op.kind) {
        case OpKind::Number:
            if (!filtering || matches) setNumber(op.role, op.number);
            break;
        case OpKind::ElementText:
            if (!filtering || matches) setText(op.role, block.textOf(op));
            break;
        case OpKind::AttributeText:
            setText(op.role, block.textOf(op));
            break;
        case OpKind::CategoryPath:
            setText(CategoryPath, block.textOf(op));
            if (filtering) matches = op.matches;
            break;
        case OpKind::RecordEnd:
            // An unselected record makes no row and does not advance found.
            if (filtering && !matches) break;
            found += 1;
            // Ids count from the start: recordsFound 100 makes the block's first row 101.
            if (numbered) setNumber(LinkId, static_cast<double>(found));
            emit(cells);
            break;
        }
    }
}

} // namespace

void formatRows(const BlockOps& block, const RowLayout& layout, const RowStart& start, std::string& rows,
                std::vector<std::uint32_t>* rowEnds) {
    // Room for every row at once: a row holds little more than the text
    // its record set, so the block's text and a few bytes a column per op
    // cover it nearly always, and the rows are never copied to grow.
    rows.reserve(rows.size() + block.text.size() + block.ops.size() * (layout.columns + 2) * 4);
    makeRows(block, layout, start, [&](const std::vector<RowCell>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) rows += '\t';
            const RowCell& c = cells[i];
            // A cell of any other kind leaves its field empty between the TABs.
            if (c.kind == FieldValue::Kind::String)
                rows.append(c.text);
            else if (c.kind == FieldValue::Kind::Number)
                appendNumber(rows, c.number);
        }
        rows += "\r\n";
        // Offsets count from the start of rows, including any text that was there before the call.
        if (rowEnds) rowEnds->push_back(static_cast<std::uint32_t>(rows.size()));
    });
}

void formatCells(const BlockOps& block, const RowLayout& layout, const RowStart& start,
                 std::vector<RowCell>& cells) {
    // Rows are appended flat, layout.columns cells each.
    makeRows(block, layout, start,
             [&](const std::vector<RowCell>& row) { cells.insert(cells.end(), row.begin(), row.end()); });
}

} // namespace tallowby
