#pragma once
// Numbers as the program reads and writes them: counters and ids are doubles
// written in plain decimal, and numbers typed by the user are read by their
// leading number.

#include <optional>
#include <string>
#include <string_view>

namespace tallowby {

// Plain decimal: a whole number without a decimal point ("42", "-3"), any
// other value with "." and only the digits it needs ("0.5"); never an exponent.
std::string formatNumber(double value);
void appendNumber(std::string& out, double value);

// Leading-number parse: blanks, tabs and line feeds are ignored wherever they
// stand; then an optional sign, digits, an optional fraction and exponent are
// read up to the first other character. Text without a leading number is 0,
// so "1 000" reads 1000 and "12abc" reads 12.
double parseLeadingNumber(std::string_view text);

// The whole text is one decimal number (optional sign, digits, optional
// fraction and exponent) and nothing else.
std::optional<double> parseDecimal(std::string_view text);

} // namespace tallowby
