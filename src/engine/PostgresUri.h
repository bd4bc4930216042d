#pragma once
// Outputs given as PostgreSQL connection URIs (libpq's form:
// postgresql://[user[:password]@][host][:port][/database][?name=value&...]),
// and how such a URI is shown and stored: a password never appears in a
// message, a summary, a window or the relaunch line ("***" stands in its
// place), and a project file keeps the URI without it. Passwords come from
// libpq's own sources (PGPASSWORD, ~/.pgpass, a service file) or from the
// URI the user typed, for that run only.

#include <string>
#include <string_view>

namespace tallowby {

// What stands in for a password wherever a URI is shown.
inline constexpr std::string_view kMaskedPassword = "***";

// The text is a PostgreSQL URI: it starts with "postgresql://" or
// "postgres://", in any letter case.
bool isPostgresUri(std::string_view text);

// The URI with each password (after the user name, and any "password"
// parameter) replaced by "***". Any other text comes back as it is.
std::string maskedUri(std::string_view uri);

// The URI without its passwords, for a project file. Any other text comes
// back as it is.
std::string uriWithoutPassword(std::string_view uri);

// The URI a connection is made with: a password that reads "***" is one a
// window or a relaunch line masked, so it is dropped and libpq looks in its
// own sources instead.
std::string connectionUri(std::string_view uri);

// A message (libpq's reason, say) with the URI's passwords in it replaced
// by "***": libpq quotes a URI it cannot read whole, and a part of it
// that it cannot read as it is.
std::string hidePasswords(std::string_view message, std::string_view uri);

// A window shows a typed URI masked: edited is the window's text, original
// the URI as typed before. Each "***" left in edited takes back the
// password that stood in the same place in original, so that an edit of
// another part keeps the password; anything else stays as edited.
std::string unmaskedUri(std::string_view edited, std::string_view original);

} // namespace tallowby
