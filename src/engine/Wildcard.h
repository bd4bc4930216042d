#pragma once
// Category path patterns: "?" any one character, "*" any run (also none),
// "#" one digit 0-9, "[list]" one character of the list (ranges like a-z),
// "[!list]" one character not in it; anything else matches itself. Both the
// pattern and the text are lowered first, Unicode-aware, because a large
// share of the categories are in Cyrillic, Greek and accented Latin.

#include <string>
#include <string_view>
#include <vector>

namespace tallowby {

// UTF-8 to lower-case code points. Bytes that are not valid UTF-8 become
// code points of their own (U+DC80..U+DCFF) so they still compare exactly.
std::u32string lowerCodePoints(std::string_view utf8);
void lowerCodePointsInto(std::string_view utf8, std::u32string& out);

class WildcardPattern {
  public:
    WildcardPattern() = default;
    explicit WildcardPattern(std::string_view patternUtf8);

    // A pattern with an unclosed "[" matches nothing.
    bool valid() const { return m_valid; }
    bool matches(std::string_view textUtf8) const;

  private:
    enum class Kind : unsigned char { Literal, AnyOne, AnyRun, Digit, Set };
    struct Token {
        Kind kind;
        bool negate = false;
        char32_t ch = 0;
        std::vector<std::pair<char32_t, char32_t>> ranges;
    };
    bool matchOne(const Token& t, char32_t c) const;

    std::vector<Token> m_tokens;
    bool m_valid = false;
    mutable std::u32string m_scratch; // the lowered text, reused between calls
};

} // namespace tallowby
