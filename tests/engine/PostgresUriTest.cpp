/*
 * Tests the helpers that hide, drop and restore Postgres passwords in connection URIs, and the
 * check that sorts an output path into Postgres, SQLite or text files. A parameterised suite runs
 * each case through maskedUri, uriWithoutPassword and connectionUri. It then checks that masking
 * twice is stable and that a masked URI connects as a stored one. Further tests cover unmaskedUri
 * restoring passwords from the last typed URI, hidePasswords scrubbing the quotes in libpq
 * messages, and outputKind.
 */
#include <gtest/gtest.h>

#include "engine/PostgresUri.h"
#include "engine/RowOutput.h"

namespace tallowby {
namespace {

// What a URI looks like shown (masked), stored (no password) and connected
// with (a masked password dropped, any other kept).
struct UriCase {
    // Becomes the test's suffix through the naming lambda, so it must be a valid identifier, and
    // PrintTo shows only it when a case fails.
    const char* name;
    std::string uri;
    std::string masked;
    std::string stored;
    std::string connected;
    friend void PrintTo(const UriCase& c, std::ostream* os) { *os << c.name; }
};

class UriPasswords : public testing::TestWithParam<UriCase> {};

TEST_P(UriPasswords, MaskedStoredAndConnected) {
    const UriCase& c = GetParam();
    EXPECT_EQ(maskedUri(c.uri), c.masked);
    EXPECT_EQ(uriWithoutPassword(c.uri), c.stored);
    EXPECT_EQ(connectionUri(c.uri), c.connected);
    // Showing a URI twice changes nothing more, and what a window shows
    // connects without a password, as a stored one does.
    EXPECT_EQ(maskedUri(c.masked), c.masked);
    EXPECT_EQ(connectionUri(c.masked), c.stored);
}

// The case order is free: each case is checked on its own, with no state shared between them.
INSTANTIATE_TEST_SUITE_P(
    Cases, UriPasswords,
    testing::Values(
        UriCase{"no_password", "postgresql:///dmoz?host=/run/postgresql",
                "postgresql:///dmoz?host=/run/postgresql", "postgresql:///dmoz?host=/run/postgresql",
                "postgresql:///dmoz?host=/run/postgresql"},
        UriCase{"user_only", "postgresql://ann@db/dmoz", "postgresql://ann@db/dmoz",
                "postgresql://ann@db/dmoz", "postgresql://ann@db/dmoz"},
        UriCase{"user_password", "postgresql://ann:pw@db:5433/dmoz", "postgresql://ann:***@db:5433/dmoz",
                "postgresql://ann@db:5433/dmoz", "postgresql://ann:pw@db:5433/dmoz"},
        UriCase{"empty_password", "postgres://ann:@db/dmoz", "postgres://ann:***@db/dmoz",
                "postgres://ann@db/dmoz", "postgres://ann:@db/dmoz"},
        UriCase{"password_with_colon", "postgresql://ann:a:b@db/dmoz", "postgresql://ann:***@db/dmoz",
                "postgresql://ann@db/dmoz", "postgresql://ann:a:b@db/dmoz"},
        // The user part ends at the first '@' before the first '/'.
        UriCase{"at_in_path", "postgresql://db/dm@oz", "postgresql://db/dm@oz", "postgresql://db/dm@oz",
                "postgresql://db/dm@oz"},
        UriCase{"colon_is_a_port", "postgresql://db:5432/dmoz", "postgresql://db:5432/dmoz",
                "postgresql://db:5432/dmoz", "postgresql://db:5432/dmoz"},
        UriCase{"password_parameter_last", "postgresql:///dmoz?host=/s&password=pw",
                "postgresql:///dmoz?host=/s&password=***", "postgresql:///dmoz?host=/s",
                "postgresql:///dmoz?host=/s&password=pw"},
        UriCase{"password_parameter_first", "postgresql:///dmoz?password=pw&host=/s",
                "postgresql:///dmoz?password=***&host=/s", "postgresql:///dmoz?host=/s",
                "postgresql:///dmoz?password=pw&host=/s"},
        UriCase{"password_parameter_alone", "postgresql:///dmoz?PASSWORD=pw",
                "postgresql:///dmoz?PASSWORD=***", "postgresql:///dmoz", "postgresql:///dmoz?PASSWORD=pw"},
        UriCase{"both_forms", "postgresql://ann:pw1@db/dmoz?password=pw2&password=pw3",
                "postgresql://ann:***@db/dmoz?password=***&password=***", "postgresql://ann@db/dmoz",
                "postgresql://ann:pw1@db/dmoz?password=pw2&password=pw3"},
        UriCase{"passfile_is_no_password", "postgresql:///dmoz?passfile=/p", "postgresql:///dmoz?passfile=/p",
                "postgresql:///dmoz?passfile=/p", "postgresql:///dmoz?passfile=/p"},
        UriCase{"upper_case_scheme", "PostgreSQL://ann:pw@db/dmoz", "PostgreSQL://ann:***@db/dmoz",
                "PostgreSQL://ann@db/dmoz", "PostgreSQL://ann:pw@db/dmoz"},
        UriCase{"a_file_path", "/out/a:b@c.txt", "/out/a:b@c.txt", "/out/a:b@c.txt", "/out/a:b@c.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UriPasswords, AnEditThatKeepsTheMaskKeepsThePassword) {
    const std::string typed = "postgresql://ann:pw@db/dmoz?password=p2";
    // Each "***" takes back the password found at the same place in the typed URI, the user part's
    // from the user part and the parameter's from the parameter, so mask and unmask give back the
    // typed text.
    EXPECT_EQ(unmaskedUri(maskedUri(typed), typed), typed);
    // Another database, the same passwords.
    EXPECT_EQ(unmaskedUri("postgresql://ann:***@db/other?password=***", typed),
              "postgresql://ann:pw@db/other?password=p2");
    // A new password replaces the old one; a URI without one has none.
    EXPECT_EQ(unmaskedUri("postgresql://ann:new@db/dmoz", typed), "postgresql://ann:new@db/dmoz");
    // Only a "***" is replaced, so a password deleted in the edit stays deleted.
    EXPECT_EQ(unmaskedUri("postgresql://ann@db/dmoz", typed), "postgresql://ann@db/dmoz");
    // Nothing typed before: "***" stays, for libpq's own sources to replace.
    EXPECT_EQ(unmaskedUri("postgresql://ann:***@db/dmoz", ""), "postgresql://ann:***@db/dmoz");
    // A file path holds no password marks and passes through as it is.
    EXPECT_EQ(unmaskedUri("/out/links.txt", typed), "/out/links.txt");
}

// libpq's reasons quote what they cannot read: the URI whole, or a part.
TEST(UriPasswords, HiddenInMessages) {
    // The '@' is percent-encoded in the password, and the unclosed '[' gives a URI that libpq
    // cannot read, so its message quotes the URI whole.
    const std::string uri = "postgresql://ann:p%40ss@[db/x?password=two";
    EXPECT_EQ(hidePasswords("in URI: \"" + uri + "\"", uri),
              "in URI: \"postgresql://ann:***@[db/x?password=***\"");
    // A password is hidden in its decoded form "p@ss", in its encoded form and as the parameter's
    // value, wherever a message quotes it on its own.
    EXPECT_EQ(hidePasswords("token \"p@ss\" and \"two\" and \"p%40ss\"", uri),
              "token \"***\" and \"***\" and \"***\"");
    EXPECT_EQ(hidePasswords("nothing to hide", uri), "nothing to hide");
    // A URI whose password is already "***" gives nothing to hide, and a "***" in the message is
    // left as it is.
    EXPECT_EQ(hidePasswords("a *** b", "postgresql://ann:***@db/x"), "a *** b");
    // A file path has no password, so a word that appears in it stays in the message.
    EXPECT_EQ(hidePasswords("secret", "/out/secret.txt"), "secret");
}

TEST(OutputKinds, UriFileOrDatabase) {
    EXPECT_EQ(outputKind("postgresql:///dmoz"), OutputKind::Postgres);
    EXPECT_EQ(outputKind("POSTGRES://h/d"), OutputKind::Postgres);
    // A scheme followed by a single slash is not taken as a URI: the output is written as text
    // files.
    EXPECT_EQ(outputKind("postgresql:/dmoz"), OutputKind::TextFiles);
    // The scheme counts only at the start of the text; the same letters further into a path leave
    // it a file.
    EXPECT_EQ(outputKind("/o/postgresql://x.txt"), OutputKind::TextFiles);
    // A path ending in .sqlite selects the SQLite output.
    EXPECT_EQ(outputKind("/o/d.sqlite"), OutputKind::Sqlite);
    EXPECT_TRUE(isDatabaseOutput("postgres://h/d"));
}

} // namespace
} // namespace tallowby
