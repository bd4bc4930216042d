#include "engine/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

namespace tallowby {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Scans [sign] digits [. digits] [e|E [sign] digits] from the start of s.
// Returns the length of the number part (0 when no digit was found) and
// writes a from_chars-ready copy (no '+', 'D' exponent as 'e') to out.
std::size_t scanNumber(std::string_view s, std::string& out, bool allowDExponent) {
    out.clear();
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') out += '-';
        ++i;
    }
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        out += s[i++], ++digits;
    if (i < s.size() && s[i] == '.') {
        out += s[i++];
        while (i < s.size() && isDigit(s[i]))
            out += s[i++], ++digits;
    }
    if (digits == 0) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || (allowDExponent && (s[i] == 'd' || s[i] == 'D')))) {
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
        std::size_t expDigits = 0;
        while (j < s.size() && isDigit(s[j]))
            exp += s[j++], ++expDigits;
        if (expDigits > 0) {
            out += exp;
            i = j;
        }
    }
    return i;
}

// strtod gives overflow as infinity and underflow as 0, but follows the
// process locale (the desktop program sets the user's); the C locale keeps
// "." the decimal point everywhere.
double toDouble(const std::string& text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

} // namespace

void appendNumber(std::string& out, double value) {
    char buf[400];
    if (value == 0) value = 0; // no "-0"
    if (std::fabs(value) < 1e15) {
        auto whole = static_cast<std::int64_t>(value);
        if (static_cast<double>(whole) == value) {
            auto r = std::to_chars(buf, buf + sizeof buf, whole);
            out.append(buf, r.ptr);
            return;
        }
    }
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    out.append(buf, r.ptr);
}

std::string formatNumber(double value) {
    std::string s;
    appendNumber(s, value);
    return s;
}

double parseLeadingNumber(std::string_view text) {
    std::string squeezed;
    squeezed.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') squeezed += c;
    std::string number;
    if (scanNumber(squeezed, number, true) == 0) return 0;
    return toDouble(number);
}

std::optional<double> parseDecimal(std::string_view text) {
    // The usual case, a category id: plain digits, converted directly.
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (text.size() > i && text.size() - i <= 15) {
        std::int64_t whole = 0;
        std::size_t k = i;
        while (k < text.size() && isDigit(text[k]))
            whole = whole * 10 + (text[k++] - '0');
        if (k == text.size()) return static_cast<double>(text[0] == '-' ? -whole : whole);
    }
    std::string number;
    std::size_t used = scanNumber(text, number, false);
    if (used == 0 || used != text.size()) return std::nullopt;
    return toDouble(number);
}

} // namespace tallowby
