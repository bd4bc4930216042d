#pragma once
// One output column's current value: empty, a number or a string. A value
// stays until the dump supplies a new one, so a record without a Title
// repeats the previous record's.

#include <cstdint>
#include <string>
#include <string_view>

namespace tallowby {

class FieldValue {
  public:
    enum class Kind : std::uint8_t { Empty, Number, String };
    void clear() { m_kind = Kind::Empty; }
    void setNumber(double v) {
        m_kind = Kind::Number;
        m_number = v;
    }
    void setString(std::string_view s) {
        m_kind = Kind::String;
        m_string.assign(s.data(), s.size());
    }
    // Takes the text by swapping buffers, leaving the old value in text.
    void takeString(std::string& text) {
        m_kind = Kind::String;
        m_string.swap(text);
    }
    Kind kind() const { return m_kind; }
    double number() const { return m_number; }
    const std::string& string() const { return m_string; }
    // The value as written to a data file: numbers in plain decimal,
    // strings as they are, empty as nothing.
    void appendTo(std::string& out) const;
    std::string text() const {
        std::string s;
        appendTo(s);
        return s;
    }

  private:
    Kind m_kind = Kind::Empty;
    double m_number = 0;
    std::string m_string;
};

} // namespace tallowby
