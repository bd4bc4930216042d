#pragma once
// Turns the structure dump into one row per category (Topic): its id, its
// name (the Title) and its path, filtered by a root path.

#include "Extractor.h"

namespace tallowby {

class StructureExtractor final : public Extractor {
public:
    using Extractor::Extractor;
    void startElement(std::string_view, std::string_view localName, std::string_view,
                      const Attributes& attributes) override;
    void endElement(std::string_view, std::string_view localName, std::string_view) override;

protected:
    Role fieldRole(std::string_view name) const override;
    void initValues() override;
    // The filter names a root: the path must begin with it.
    std::string filterPattern() const override { return *settings().filter + "*"; }
    std::string tableName() const override { return "categories"; }
};

} // namespace tallowby
