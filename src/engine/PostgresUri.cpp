/*
 * Finds where a PostgreSQL URI's passwords stand (the text after "user:" and each "password="
 * value) and builds from those spans a masked, a stripped or a restored copy of the URI.
 * findPasswords is the one scanner; each caller walks its spans in the order they come, copying
 * the text between them and splicing in a replacement. A cursor, from, marks how far the input has
 * been copied, so the spans must come in ascending order. hidePasswords also uses the spans to
 * scrub a message that quotes the URI.
 */
#include "engine/PostgresUri.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace tallowby {

namespace {

// A half-open range [begin, end) of offsets into the URI.
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Where the passwords of a URI stand: the one after "user:" and the values
// of "password=" parameters. The user part ends at the first "@" before
// the first "/", as libpq reads it.
struct UriParts {
    std::optional<Span> userPassword; // the text after ':', without it
    std::vector<Span> passwordParams; // each whole "password=value" parameter
};

// prefix must be lower case: only the text's characters are lowered before the compare.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::size_t schemeLength(std::string_view uri) {
    // The lengths of the two prefixes; 0 means no PostgreSQL scheme, which isPostgresUri relies
    // on.
    if (startsWithNoCase(uri, "postgresql://")) return 13;
    if (startsWithNoCase(uri, "postgres://")) return 11;
    return 0;
}

UriParts findPasswords(std::string_view uri) {
    UriParts parts;
    const std::size_t start = schemeLength(uri);
    std::size_t p = start;
    // Only an '@' before any '/' means the URI has a user part.
    while (p < uri.size() && uri[p] != '@' && uri[p] != '/')
        ++p;
    if (p < uri.size() && uri[p] == '@') {
        const std::size_t colon = uri.find(':', start);
        if (colon < p) parts.userPassword = Span{colon + 1, p};
    }
    const std::size_t query = uri.find('?', start);
    if (query == std::string_view::npos) return parts;
    std::size_t at = query + 1;
    // The <= test also checks the empty parameter after a trailing '&'; at = end + 1 then passes
    // the size and ends the loop.
    while (at <= uri.size()) {
        std::size_t end = uri.find('&', at);
        if (end == std::string_view::npos) end = uri.size();
        // The name matches in any letter case; "password=" is 9 characters, which is why callers
        // add 9 to begin to reach the value.
        if (startsWithNoCase(uri.substr(at, end - at), "password="))
            parts.passwordParams.push_back({at, end});
        at = end + 1;
    }
    return parts;
}

} // namespace

bool isPostgresUri(std::string_view text) {
    return schemeLength(text) != 0;
}

std::string maskedUri(std::string_view uri) {
    if (!isPostgresUri(uri)) return std::string(uri);
    const UriParts parts = findPasswords(uri);
    std::string out;
    std::size_t from = 0;
    auto replace = [&](std::size_t begin, std::size_t end) {
        out.append(uri.substr(from, begin - from));
        out.append(kMaskedPassword);
        from = end;
    };
    if (parts.userPassword) replace(parts.userPassword->begin, parts.userPassword->end);
    for (const Span& s : parts.passwordParams)
        replace(s.begin + 9, s.end);
    out.append(uri.substr(from));
    return out;
}

namespace {

// The URI without the passwords that pass the test (each, or only masked
// ones): the ':' before a user's password goes with it, and a parameter
// with its separator.
template <typename Test> std::string dropPasswords(std::string_view uri, Test drops) {
    if (!isPostgresUri(uri)) return std::string(uri);
    const UriParts parts = findPasswords(uri);
    auto value = [&](std::size_t begin, std::size_t end) { return uri.substr(begin, end - begin); };
    std::string out;
    std::size_t from = 0;
    if (parts.userPassword && drops(value(parts.userPassword->begin, parts.userPassword->end))) {
        // begin - 1 takes the ':' too, so "bob:pw@host" becomes "bob@host"; nothing has been
        // copied yet, hence the copy from 0.
        out.append(uri.substr(0, parts.userPassword->begin - 1));
        from = parts.userPassword->end;
    }
    bool dropped = false;
    for (const Span& s : parts.passwordParams) {
        if (!drops(value(s.begin + 9, s.end))) continue;
        dropped = true;
        std::size_t begin = s.begin;
        std::size_t end = s.end;
        // begin - 1 is always '&' or '?', since a parameter starts no earlier than just after the
        // '?'.
        if (uri[begin - 1] == '&')
            --begin; // "...&password=x"
        else if (end < uri.size())
            ++end; // "?password=x&...": the '&' after it goes
        // The clamp stops a second drop from reaching back into text already skipped: in
        // "?password=a&password=b" the first drop takes "password=a&", and the second, stepping
        // back onto that '&', would begin before from.
        begin = std::max(begin, from);
        out.append(uri.substr(from, begin - from));
        from = end;
    }
    out.append(uri.substr(from));
    // A query left without parameters loses its '?'.
    if (dropped && !out.empty() && out.back() == '?') out.pop_back();
    return out;
}

} // namespace

std::string uriWithoutPassword(std::string_view uri) {
    return dropPasswords(uri, [](std::string_view) { return true; });
}

std::string connectionUri(std::string_view uri) {
    // A typed password stays in the URI and reaches libpq.
    return dropPasswords(uri, [](std::string_view password) { return password == kMaskedPassword; });
}

namespace {

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    if (what.empty()) return;
    // The search resumes past the inserted text, so a replacement that contains what is not
    // replaced again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// %XX sequences as the bytes they stand for.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits after it is kept as it is.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string hidePasswords(std::string_view message, std::string_view uri) {
    std::string out(message);
    if (!isPostgresUri(uri)) return out;
    // The whole URI first, then each password alone, for a message that quotes only a part.
    replaceAll(out, uri, maskedUri(uri));
    const UriParts parts = findPasswords(uri);
    std::vector<std::string_view> passwords;
    if (parts.userPassword)
        passwords.push_back(
            uri.substr(parts.userPassword->begin, parts.userPassword->end - parts.userPassword->begin));
    for (const Span& s : parts.passwordParams)
        passwords.push_back(uri.substr(s.begin + 9, s.end - s.begin - 9));
    // Whatever the password, however short: a garbled message is better
    // than a password shown.
    for (std::string_view p : passwords) {
        if (p == kMaskedPassword) continue;
        replaceAll(out, p, kMaskedPassword);
        // Also the decoded form, for a message that holds the password with its %XX sequences
        // decoded.
        replaceAll(out, percentDecoded(p), kMaskedPassword);
    }
    return out;
}

std::string unmaskedUri(std::string_view edited, std::string_view original) {
    if (!isPostgresUri(edited) || !isPostgresUri(original)) return std::string(edited);
    const UriParts was = findPasswords(original);
    const UriParts now = findPasswords(edited);
    auto text = [](std::string_view uri, std::size_t begin, std::size_t end) {
        return uri.substr(begin, end - begin);
    };
    // Each "***" takes back the password that stood in the same place.
    std::string out;
    std::size_t from = 0;
    auto put = [&](std::size_t begin, std::size_t end, std::string_view password) {
        out.append(edited.substr(from, begin - from));
        out.append(password);
        from = end;
    };
    // Needs a user password in both; a "***" with none in original stays "***".
    if (now.userPassword && was.userPassword &&
        text(edited, now.userPassword->begin, now.userPassword->end) == kMaskedPassword)
        put(now.userPassword->begin, now.userPassword->end,
            text(original, was.userPassword->begin, was.userPassword->end));
    // Parameters pair by position; any in edited beyond original's count keep their text.
    for (std::size_t i = 0; i < now.passwordParams.size() && i < was.passwordParams.size(); ++i) {
        const Span& n = now.passwordParams[i];
        const Span& w = was.passwordParams[i];
        if (text(edited, n.begin + 9, n.end) == kMaskedPassword)
            put(n.begin + 9, n.end, text(original, w.begin + 9, w.end));
    }
    out.append(edited.substr(from));
    return out;
}

} // namespace tallowby
