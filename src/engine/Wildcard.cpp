/*
 * Lowers UTF-8 text to Unicode code points and matches it against a compiled wildcard pattern. The
 * constructor lowers the pattern with the same routine the text goes through, so case matters on
 * neither side, and turns it into tokens. matches lowers the text into a reused buffer and walks
 * the tokens over it, keeping one backtrack point at the last star.
 */
#include "engine/Wildcard.h"

#include <locale.h>
#include <wctype.h>

namespace tallowby {

namespace {

char32_t lowerOne(char32_t c) {
    // ASCII is lowered by hand, and only other code points go to towlower_l, through a locale that
    // is made once on first use.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // glibc's C.UTF-8 carries the Unicode case tables whatever the user's locale.
    static const locale_t utf8 = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return l ? l : newlocale(LC_CTYPE_MASK, "en_US.UTF-8", nullptr);
    }();
    if (!utf8 || (c >= 0xD800 && c <= 0xDFFF)) return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8));
}

} // namespace

std::u32string lowerCodePoints(std::string_view s) {
    std::u32string out;
    lowerCodePointsInto(s, out);
    return out;
}

void lowerCodePointsInto(std::string_view s, std::u32string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            out += (b >= 'A' && b <= 'Z') ? char32_t(b + 32) : char32_t(b);
            ++i;
            continue;
        }
        // The lead byte gives the sequence length, which is 0 for a stray continuation byte or a
        // byte above 0xF7. For example, C3 A9 gives len 2 and cp 0x03, then (0x03 << 6) | 0x29 =
        // 0xE9.
        int len = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        char32_t cp = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = len != 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cb = static_cast<unsigned char>(s[i + k]);
            if ((cb & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (cb & 0x3F);
        }
        // Overlong forms, values past U+10FFFF and encoded surrogates are refused, so C0 80
        // becomes two marker points.
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            // b is at least 0x80 here, so markers fall in U+DC80..U+DCFF, and only the one bad
            // byte is consumed.
            out += char32_t(0xDC00 + b);
            ++i;
            continue;
        }
        out += lowerOne(cp);
        i += len;
    }
}

WildcardPattern::WildcardPattern(std::string_view patternUtf8) {
    std::u32string p = lowerCodePoints(patternUtf8);
    m_valid = true;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char32_t c = p[i];
        Token t{};
        if (c == U'?') {
            t.kind = Kind::AnyOne;
        } else if (c == U'*') {
            // A run of stars collapses into one token.
            if (!m_tokens.empty() && m_tokens.back().kind == Kind::AnyRun) continue;
            t.kind = Kind::AnyRun;
        } else if (c == U'#') {
            t.kind = Kind::Digit;
        } else if (c == U'[') {
            // Inside brackets every character is a list member, "*" and "?" included. The set ends
            // at the first "]", so "]" cannot be listed.
            std::size_t close = p.find(U']', i + 1);
            if (close == std::u32string::npos) {
                m_valid = false;
                m_tokens.clear();
                return;
            }
            t.kind = Kind::Set;
            std::size_t j = i + 1;
            if (j < close && p[j] == U'!') {
                t.negate = true;
                ++j;
            }
            while (j < close) {
                char32_t lo = p[j];
                // A "-" forms a range only with a character after it before the close, so in
                // "[a-]" both "a" and "-" are single members. The pattern is already lowered, so
                // "[A-Z]" acts as "[a-z]".
                if (j + 2 < close && p[j + 1] == U'-') {
                    char32_t hi = p[j + 2];
                    t.ranges.emplace_back(lo, hi);
                    j += 3;
                } else {
                    t.ranges.emplace_back(lo, lo);
                    ++j;
                }
            }
            i = close;
        } else {
            t.kind = Kind::Literal;
            t.ch = c;
        }
        m_tokens.push_back(std::move(t));
    }
}

bool WildcardPattern::matchOne(const Token& t, char32_t c) const {
    switch (t.kind) {
    case Kind::Literal:
        return c == t.ch;
    case Kind::AnyOne:
        return true;
    case Kind::Digit:
        return c >= U'0' && c <= U'9';
    case Kind::Set: {
        bool in = false;
        for (auto [lo, hi] : t.ranges)
            if (c >= lo && c <= hi) {
                in = true;
                break;
            }
        return in != t.negate;
    }
    case Kind::AnyRun:
        break;
    }
    return false;
}

bool WildcardPattern::matches(std::string_view textUtf8) const {
    if (!m_valid) return false;
    lowerCodePointsInto(textUtf8, m_scratch);
    const std::u32string& s = m_scratch;
    // Every token but "*" takes exactly one character, so remembering the
    // last "*" is enough to backtrack: linear for the usual patterns.
    std::size_t ti = 0, si = 0;
    std::size_t starTok = std::string::npos, starPos = 0;
    // For "a*c" on "abc", "a" matches and the star records position 1. "c" then fails on "b", so
    // the text restarts one place further with the token after the star, and "c" meets "c".
    while (si < s.size()) {
        if (ti < m_tokens.size() && m_tokens[ti].kind == Kind::AnyRun) {
            starTok = ti++;
            starPos = si;
        } else if (ti < m_tokens.size() && matchOne(m_tokens[ti], s[si])) {
            ++ti;
            ++si;
        } else if (starTok != std::string::npos) {
            ti = starTok + 1;
            si = ++starPos;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so an empty text matches an empty pattern or a lone
    // star.
    while (ti < m_tokens.size() && m_tokens[ti].kind == Kind::AnyRun)
        ++ti;
    return ti == m_tokens.size();
}

} // namespace tallowby
