#pragma once
// What the viewer's grid pages through: numbered rows of text fields under
// one caption per column, fetched a row at a time so that no source has to
// hold its rows in memory. Text is UTF-8.

#include <cstdint>
#include <string>
#include <vector>

namespace tallowby {

class RowSource {
  public:
    virtual ~RowSource() = default;
    virtual std::uint64_t rowCount() const = 0;
    // One caption per column, blank where the source has none; their number
    // is the number of columns.
    virtual const std::vector<std::string>& captions() const = 0;
    // The fields of row n (1-based); nothing outside 1..rowCount(). A row may
    // hold more or fewer fields than there are columns.
    virtual std::vector<std::string> fields(std::uint64_t row) const = 0;
};

} // namespace tallowby
