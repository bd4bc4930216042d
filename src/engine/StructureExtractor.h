#pragma once
// Turns the structure dump into one row per category (Topic): its id, its
// name (the Title) and its path, filtered by a root path.

#include "engine/Extractor.h"

namespace tallowby {

class StructureExtractor final : public RecordExtractor<RecordKind::Category> {
  public:
    using RecordExtractor::RecordExtractor;
};

} // namespace tallowby
