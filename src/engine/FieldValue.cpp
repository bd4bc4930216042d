/*
 * Writes a field value into a data row: numbers through appendNumber, strings as held, an empty
 * value as nothing.
 */
#include "engine/FieldValue.h"

#include "engine/NumberText.h"

namespace tallowby {

void FieldValue::appendTo(std::string& out) const {
    switch (m_kind) {
    case Kind::Empty:
        break;
    case Kind::Number:
        appendNumber(out, m_number);
        break;
    case Kind::String:
        out += m_string;
        break;
    }
}

} // namespace tallowby
