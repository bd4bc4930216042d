/*
 * Maps the requested field names to category roles, resets the values before a run, and turns
 * parser events into rows: a Catid or Title opening tag sends the text that follows to the id or
 * the name, a Topic opening tag takes the path from its attributes, and a Topic closing tag counts
 * the category and writes its row when there is no filter or the category matches.
 */
#include "StructureExtractor.h"

namespace tallowby {

Extractor::Role StructureExtractor::fieldRole(std::string_view name) const {
    if (name == "category_id") return CategoryId;
    if (name == "name") return Title;
    if (name == "category_path") return CategoryPath;
    return None;
}

void StructureExtractor::initValues() {
    setNumber(CategoryId, 0);
    setString(Title, "");
    setString(CategoryPath, "");
    m_counts.recordsFound = 0;
    // The count of categories read starts at 2 (without a filter it follows
    // the rows written as soon as the first category ends).
    m_counts.recordsTotal = 2;
}

void StructureExtractor::startElement(std::string_view, std::string_view localName, std::string_view,
                                      const Attributes& attributes) {
    // Text gathered so far is flushed before the target changes, so it lands on the element it was
    // read in.
    flushText();
    switch (classify(localName)) {
    case Tag::Topic:
        endText();
        takeCategoryPath(attributes);
        break;
    case Tag::Catid: beginText(TextTarget::CatId); break;
    case Tag::Title: beginText(TextTarget::Title); break;
    default: endText(); break;
    }
}

void StructureExtractor::endElement(std::string_view, std::string_view localName, std::string_view) {
    flushText();
    if (m_callbacks) m_callbacks->pumpEvents();
    if (localName.size() != 5 || localName != "Topic") return;
    if (!filtering()) {
        m_counts.recordsFound += 1;
        m_counts.recordsTotal = m_counts.recordsFound;
        writeRow();
    } else {
        m_counts.recordsTotal += 1;
        if (categoryMatches()) {
            m_counts.recordsFound += 1;
            writeRow();
        }
    }
}

} // namespace tallowby
