/*
 * Pins down the text form of a server record and the ways back from it. Writing gives one
 * canonical text per record; parse_server_address reads user input leniently, while
 * parse_server_path takes canonical text and refuses the looser spellings tried here. Registered
 * servers add what the text cannot carry, the key file and the trusted fingerprint. That registry
 * is shared by the process and keeps its entries, so the registry test uses host names of its own.
 */
#include "core/remote/server_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nv {
namespace {

// The port is taken as given, with no default filled in. The key file and fingerprint stay empty,
// so comparing a parsed record with one of these also checks that parsing invents neither.
ServerRecord record(std::string host, std::string user, std::string folder, std::uint16_t port, ServerProtocol p) {
  ServerRecord r;
  r.host = std::move(host);
  r.user = std::move(user);
  r.folder = std::move(folder);
  r.port = port;
  r.protocol = p;
  return r;
}

// The user's ":" and "@" are escaped and the IPv6 host is bracketed, so the only bare separators
// left are the real ones. Both parsers must then give back the same record, field for field.
TEST(ServerPathText, EscapedUserBracketedHostAndPortRoundTrip) {
  ServerRecord r = record("::1", "a:b@c", "/x", 2222, ServerProtocol::Sftp);
  EXPECT_EQ(server_address_text(r), "sftp://a%3Ab%40c@[::1]:2222");
  EXPECT_EQ(server_path_text(r), "sftp://a%3Ab%40c@[::1]:2222/x");
  auto parsed = parse_server_address(server_path_text(r));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, r);
  auto resolved = parse_server_path(server_path_text(r));
  ASSERT_TRUE(resolved);
  EXPECT_EQ(*resolved, r);
}

// The default depends on the protocol: 21 is dropped for FTP and FTPS but written for SFTP, and 22
// the other way round. An empty user leaves out the "@" as well.
TEST(ServerPathText, PortOnlyWhenNotTheDefault) {
  struct Case {
    ServerRecord r;
    std::string want;
  } cases[] = {
      {record("h", "", "/", 21, ServerProtocol::Ftps), "ftps://h/"},
      {record("h", "", "/", 21, ServerProtocol::Ftp), "ftp://h/"},
      {record("h", "", "/", 22, ServerProtocol::Sftp), "sftp://h/"},
      {record("h", "", "/", 21, ServerProtocol::Sftp), "sftp://h:21/"},
      {record("h", "", "/", 22, ServerProtocol::Ftp), "ftp://h:22/"},
      {record("h", "u", "/srv/a", 990, ServerProtocol::Ftps), "ftps://u@h:990/srv/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(server_path_text(c.r), c.want) << c.want;
}

// The six are tab, "%", "/", ":", "@" and "|". Spaces, non-ASCII letters and even the control byte
// \x01 pass through unchanged.
TEST(ServerPathText, EscapesOnlyTheSixCharacters) {
  EXPECT_EQ(escape_server_user("a\tb%c/d:e@f|g"), "a%09b%25c%2Fd%3Ae%40f%7Cg");
  EXPECT_EQ(escape_server_user("jörg smith\x01"), "jörg smith\x01");
  EXPECT_EQ(server_host_text("fe80::1"), "[fe80::1]");
  EXPECT_EQ(server_host_text("nas.local"), "nas.local");
}

// Backslashes become slashes, empty and "." parts are dropped, and the result starts with "/" and
// has no trailing one except for the root. ".." is kept, not resolved, and spaces count as part of
// a name, so " a /b" becomes "/ a /b".
TEST(ServerPathText, NormalizesFolders) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", "/"}, {"/", "/"}, {"//", "/"}, {"/./", "/"}, {"\\", "/"},
      {"a\\b/", "/a/b"}, {"/a//b/.", "/a/b"}, {"/a/../b", "/a/../b"}, {" a /b", "/ a /b"},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_server_folder(c.in), c.want) << c.in;
}

TEST(ServerPathText, LenientParseGivesRecordsTheStrictResolverRefuses) {
  struct Case {
    const char* in;
    ServerRecord want;
  } cases[] = {
      {"SFTP://h/x", record("h", "", "/x", 22, ServerProtocol::Sftp)},
      {"  ftp://h/x \t", record("h", "", "/x", 21, ServerProtocol::Ftp)},
      {"ftps://h:+990/x", record("h", "", "/x", 990, ServerProtocol::Ftps)},
      {"ftps://h:0990/x", record("h", "", "/x", 990, ServerProtocol::Ftps)},
      {"sftp://a%2fb@h/x", record("h", "a/b", "/x", 22, ServerProtocol::Sftp)},
      {"sftp://h", record("h", "", "/", 22, ServerProtocol::Sftp)},
      {"sftp://h/x/", record("h", "", "/x", 22, ServerProtocol::Sftp)},
      {"sftp://h:22/x", record("h", "", "/x", 22, ServerProtocol::Sftp)},
      {"sftp://@h/x", record("h", "", "/x", 22, ServerProtocol::Sftp)},
      {"sftp://[host]/x", record("host", "", "/x", 22, ServerProtocol::Sftp)},
  };
  for (const auto& c : cases) {
    auto parsed = parse_server_address(c.in);
    ASSERT_TRUE(parsed) << c.in;
    EXPECT_EQ(*parsed, c.want) << c.in;
    EXPECT_FALSE(parse_server_path(c.in)) << c.in;
  }
}

TEST(ServerPathText, CanonicalTextsResolveWithoutRegistration) {
  for (const char* text : {"sftp://h/", "ftp://u@h/a/b", "ftps://[::1]:990/x", "sftp://a%7Cb@h:2/.."}) {
    auto r = parse_server_path(text);
    ASSERT_TRUE(r) << text;
    // Writing the resolved record must give the same text again, so a path can serve as a stable
    // key. Here "%7C" is decoded to "|" in the user and escaped again on the way out.
    EXPECT_EQ(server_path_text(*r), text);
    EXPECT_TRUE(r->key_file.empty());
    EXPECT_TRUE(r->trusted_fingerprint.empty());
  }
}

// Splitting at the last "@" lets a user name contain an unescaped one, so "me@work@h:2200" gives
// the user "me@work" and the host "h".
TEST(ServerPathText, UserAndHostSplitAtTheLastAt) {
  auto r = parse_server_address("sftp://me@work@h:2200/x");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->user, "me@work");
  EXPECT_EQ(r->host, "h");
  EXPECT_EQ(r->port, 2200);
  // An unbracketed IPv6 literal splits at its last ":".
  auto v6 = parse_server_address("sftp://fe80::1/");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "fe80:");
  EXPECT_EQ(v6->port, 1);
  // The strict parser refuses the misread address, so an unbracketed literal cannot silently lead
  // to the host "fe80:".
  EXPECT_FALSE(parse_server_path("sftp://fe80::1/"));
}

// Covers unknown or incomplete schemes, empty hosts, broken brackets and bad ports. A port must
// lie between 1 and 65535, so 0 and 65536 both fail, and a colon with no digits after it is an
// error, not a request for the default.
TEST(ServerPathText, MalformedAddressesGiveNothing) {
  for (const char* text : {
           "", "h/x", "sftp:/h/x", "http://h/", "sft://h/", "sftpx://h/", "sftp://[::1]x/", "sftp://[::1]:/",
           "sftp://[]/", "sftp://[::1/", "sftp://:21/", "sftp://h:0/", "sftp://h:65536/", "sftp://h:/",
           "sftp://h:+/", "sftp://h:-1/", "sftp://h:2a/", "sftp://u@/x", "sftp:///x",
       }) {
    EXPECT_FALSE(parse_server_address(text)) << text;
    EXPECT_FALSE(parse_server_path(text)) << text;
  }
  auto max = parse_server_address("ftp://h:65535/");
  ASSERT_TRUE(max);
  EXPECT_EQ(max->port, 65535);
}

// A "%" without two hex digits after it stays as typed, and hex digits may be in either case.
// Decoded bytes that are not valid UTF-8 are replaced: the lone byte FF becomes U+FFFD, which is
// EF BF BD.
TEST(ServerPathText, PercentDecodingOfTheUser) {
  struct Case {
    const char* in;
    const char* user;
  } cases[] = {
      {"sftp://%@h/", "%"},
      {"sftp://%4@h/", "%4"},
      {"sftp://%zz@h/", "%zz"},
      {"sftp://%E2%9C%8E@h/", "\xE2\x9C\x8E"},
      {"sftp://%FF@h/", "\xEF\xBF\xBD"},
      {"sftp://a%40b%3a@h/", "a@b:"},
  };
  for (const auto& c : cases) {
    auto r = parse_server_address(c.in);
    ASSERT_TRUE(r) << c.in;
    EXPECT_EQ(r->user, c.user) << c.in;
  }
}

TEST(ServerPathText, IsRemoteSource) {
  for (const char* yes : {"FTP://x", "SfTp://", "ftps://h/", "ftp://"}) EXPECT_TRUE(is_remote_source(yes)) << yes;
  for (const char* no : {" ftp://x", "ftp:/x", "ftp:", "", "/home/u", "sftp:", "http://x", "ftpx://h"})
    EXPECT_FALSE(is_remote_source(no)) << no;
}

TEST(ServerPathText, RegistryResolvesRegisteredNonCanonicalTextsAndKeepsDroppedOnes) {
  ServerRecord a = record("registry-test-a.example", "u", "/data", 22, ServerProtocol::Sftp);
  a.key_file = "/keys/id";
  a.trusted_fingerprint = "SHA256:abc";
  std::vector<ServerRecord> list{a};
  register_servers(list);
  auto got = parse_server_path(server_path_text(a));
  ASSERT_TRUE(got);
  // The path text holds neither of these values, so they can only have come from the registered
  // record.
  EXPECT_EQ(got->key_file, "/keys/id");
  EXPECT_EQ(got->trusted_fingerprint, "SHA256:abc");

  // A later registration replaces the record under the same text.
  a.trusted_fingerprint = "SHA256:def";
  list = {a};
  register_servers(list);
  EXPECT_EQ(parse_server_path(server_path_text(a))->trusted_fingerprint, "SHA256:def");

  // A list without the server leaves its entry in place.
  ServerRecord b = record("registry-test-b.example", "", "/", 21, ServerProtocol::Ftp);
  list = {b};
  register_servers(list);
  EXPECT_TRUE(parse_server_path(server_path_text(a)));
  EXPECT_TRUE(parse_server_path(server_path_text(b)));
}

}  // namespace
}  // namespace nv
