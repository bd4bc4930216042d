#pragma once
// How the engine's small value types print in test failures.

#include <ostream>

#include "engine/InputRepair.h"

namespace tallowby {

inline void PrintTo(const RepairCounts& c, std::ostream* os) {
    *os << "{" << c.bytesReread << " re-read, " << c.controlsDropped << " controls, " << c.referencesDropped
        << " references, " << c.ampersandsEscaped << " ampersands}";
}

inline void PrintTo(const RepairNote& n, std::ostream* os) {
    *os << n.line << ":" << n.column << " " << n.what;
}

} // namespace tallowby
