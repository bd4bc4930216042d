#pragma once
// Turns the content dump into one row per link (ExternalPage), numbered
// without gaps, carrying the category it was filed under.

#include "engine/Extractor.h"

namespace tallowby {

class ContentExtractor final : public RecordExtractor<RecordKind::Link> {
  public:
    using RecordExtractor::RecordExtractor;
};

} // namespace tallowby
