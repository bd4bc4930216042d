#pragma once
// The attributes of a start tag as libxml2's SAX2 parser hands them: groups
// of five pointers (local name, prefix, URI, value start, value end), valid
// for the length of the start-tag callback.
#include <libxml/parser.h>

#include <string>
#include <string_view>

#include "engine/SaxReader.h"

namespace tallowby {

class LibxmlAttributes final : public Attributes {
  public:
    void reset(const xmlChar** attrs, int count) {
        m_attrs = attrs;
        m_count = count;
    }
    int length() const override { return m_count; }
    std::string_view value(int index) const override {
        if (index < 0 || index >= m_count)
            throw SaxError(ReadError::ReadFailed, "No attribute at position " + std::to_string(index));
        const xmlChar* const* a = m_attrs + 5 * index;
        return std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3]));
    }
    std::string_view localName(int index) const override {
        if (index < 0 || index >= m_count)
            throw SaxError(ReadError::ReadFailed, "No attribute at position " + std::to_string(index));
        const xmlChar* name = m_attrs[5 * index];
        return name ? std::string_view(reinterpret_cast<const char*>(name)) : std::string_view();
    }

  private:
    const xmlChar** m_attrs = nullptr;
    int m_count = 0;
};

} // namespace tallowby
