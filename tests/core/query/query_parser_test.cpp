/*
 * Query texts are parsed into trees, and most tests compare the text that describe_query prints
 * for a tree with an expected string. Tables of inputs cover operators, quotes, prefixes and type
 * words through parse_query_text, while compile_query is used where match options or folding come
 * in. The last tests build very deep inputs and trees: depth_of measures the nesting along one
 * branch, and the parser has to keep it near kMaxQueryNesting.
 */
#include "core/query/query_parser.h"

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>

#include "core/query/query_compile.h"

namespace nv {
namespace {

// The whole tree is compared as one string, so a change in how describe_query prints a node breaks
// these tables even when parsing stays the same.
std::string parsed(std::string_view text, TermFlags flags = {}) {
  return describe_query(parse_query_text(text, flags));
}

// The order of the extensions counts, because the printed set is compared byte for byte.
constexpr const char* kAudio =
    "ExtensionSet(aac;aif;aiff;alac;ape;flac;m4a;mid;midi;mka;mp3;oga;ogg;opus;wav;wma)";

// "|" binds tighter than the space between words: "a b|c d" is a AND (b OR c) AND d, and grouping
// with "<" and ">" is needed to get "<a b>|c". Operators without an operand are dropped rather
// than reported, an unclosed group ends with the text, and a group of one item leaves no node of
// its own. An empty group is different: "<>" stays as EmptyQuery inside a Not or an And.
TEST(ParseQuery, OperatorsAndGroups) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"", "EmptyQuery"},
      {"    ", "EmptyQuery"},
      {"!", "EmptyQuery"},
      {"|", "EmptyQuery"},
      {">", "EmptyQuery"},
      {"<", "EmptyQuery"},
      {"a", "Substring(a)"},
      {"a b|c d", "And(Substring(a), Or(Substring(b), Substring(c)), Substring(d))"},
      {"a|b c", "And(Or(Substring(a), Substring(b)), Substring(c))"},
      {"a|b|c", "Or(Substring(a), Substring(b), Substring(c))"},
      {"!a|b", "Or(Not(Substring(a)), Substring(b))"},
      {"!a b", "And(Not(Substring(a)), Substring(b))"},
      {"!!a", "Not(Not(Substring(a)))"},
      {"!<a b>", "Not(And(Substring(a), Substring(b)))"},
      {"<a b>|c", "Or(And(Substring(a), Substring(b)), Substring(c))"},
      {"<a|b> c", "And(Or(Substring(a), Substring(b)), Substring(c))"},
      {"<<a>>", "Substring(a)"},
      {"a || b", "And(Substring(a), Substring(b))"},
      {"a | | b", "And(Substring(a), Substring(b))"},
      {"|a", "Substring(a)"},
      {"a|", "Substring(a)"},
      {"a>b", "And(Substring(a), Substring(b))"},
      {"a | > b", "And(Substring(a), Substring(b))"},
      {"<a b", "And(Substring(a), Substring(b))"},
      {"a<b", "And(Substring(a), Substring(b))"},
      {"<a|>b", "And(Substring(a), Substring(b))"},
      {"<>", "EmptyQuery"},
      {"!<>", "Not(EmptyQuery)"},
      {"a <> b", "And(Substring(a), EmptyQuery, Substring(b))"},
      {"a !", "Substring(a)"},
      {"! | b", "Substring(b)"},  // the NOT's search for an item consumes the "|"
      {"a | !", "Substring(a)"},
      {"x:<b", "Substring(x:<b)"},
      {"a!b", "Substring(a!b)"},
      {"a\xE3\x80\x80" "b", "And(Substring(a), Substring(b))"},
      {"a\xC2\xA0" "b", "And(Substring(a), Substring(b))"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the streamed input tells which row
  // failed.
  for (const auto& c : cases) EXPECT_EQ(parsed(c.in), c.want) << c.in;
}

// A word that starts with a quote loses its operators and prefixes but is still lowercased, as
// "case:Foo" in quotes gives case:foo. A quote after the prefix only holds the value together, so
// the prefix keeps its effect.
TEST(ParseQuery, QuotesKeepOperatorsAndPrefixes) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"\"\"", "EmptyText"},
      {"\"a|b\"", "Substring(a|b)"},
      {"\"!x\"", "Substring(!x)"},
      {"\"a b\" c", "And(Substring(a b), Substring(c))"},
      {"ab\"c d\"e", "Substring(abc de)"},
      {"\"size:10\"", "Substring(size:10)"},
      {"\"case:Foo\"", "Substring(case:foo)"},
      {"\"audio:\"", "Substring(audio:)"},
      {"\"a*b\"", "Wildcard(a*b)"},  // quotes do not make wildcards literal
      {"\"a?\"", "Wildcard(a?)"},
      {"case:\"Foo Bar\"", "Substring(Foo Bar){case}"},  // a quote inside the word keeps the prefix
      {"case: \"Foo\"", "Substring(Foo){case}"},
      {"\"unclosed <a b", "Substring(unclosed <a b)"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.in), c.want) << c.in;
}

// Prefixes are read from left to right and a later one overrides an earlier one of the same
// switch, so "case:nocase:Foo" ends up insensitive and its text is lowercased. file: and folder:
// add up instead. A prefix with nothing behind it applies to the next item, even a whole group: in
// "case: <a B>" both words become case-sensitive. Unknown prefixes such as "xyz:" remain part of
// the searched text, and a regex that does not compile gives an Invalid node.
TEST(ParseQuery, ModifierPrefixes) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"NoCase:Foo", "Substring(foo)"},
      {"CASE:Foo", "Substring(Foo){case}"},
      {"Case:Foo", "Substring(Foo){case}"},
      {"case:ww:foo", "Substring(foo){case,ww}"},
      {"ww:case:foo", "Substring(foo){case,ww}"},
      {"case:nocase:Foo", "Substring(foo)"},
      {"case:", "EmptyText{case}"},
      {"case: foo", "Substring(foo){case}"},
      {"case: case: Foo", "Substring(Foo){case}"},
      {"case: <a B>", "And(Substring(a){case}, Substring(B){case})"},
      {"case: !a", "Not(Substring(a){case})"},
      {"case: !", "EmptyText{case}"},
      {"case: | x", "And(EmptyText{case}, Substring(x))"},
      {"<case: > x", "And(EmptyText{case}, Substring(x))"},  // the lone prefix consumed the ">"
      {"<case:> x", "And(Substring(>){case}, Substring(x))"},  // ">" after ":" is a character
      {"folder:", "EmptyText{folders}"},
      {"folder: | x", "And(EmptyText{folders}, Substring(x))"},
      {"file:", "EmptyText{files}"},
      {"files:x", "Substring(x){files}"},
      {"nofolders:x", "Substring(x){files}"},
      {"folders:x", "Substring(x){folders}"},
      {"nofiles:x", "Substring(x){folders}"},
      {"file:folder:x", "Substring(x){files,folders}"},
      {"ww:x", "Substring(x){ww}"},
      {"wholeword:x", "Substring(x){ww}"},
      {"wholewords:x", "Substring(x){ww}"},
      {"ww:noww:x", "Substring(x)"},
      {"ww:nowholeword:x", "Substring(x)"},
      {"ww:nowholewords:x", "Substring(x)"},
      {"path:x", "Substring(x){path}"},
      {"path:nopath:x", "Substring(x)"},
      {"docs/readme", "Substring(docs/readme){path}"},
      {"nopath:docs/readme", "Substring(docs/readme){path}"},  // "/" always means the path
      {"docs\\readme", "Substring(docs\\readme)"},              // "\" is a name character here
      {"wfn:a*.txt", "Wildcard(a*.txt)"},
      {"wfn:Notes", "Wildcard(notes)"},
      {"exact:notes", "Wildcard(notes)"},
      {"wholefilename:notes", "Wildcard(notes)"},
      {"wfn:nowfn:notes", "Substring(notes)"},
      {"wfn:noexact:notes", "Substring(notes)"},
      {"wfn:nowholefilename:notes", "Substring(notes)"},
      {"a*b", "Wildcard(a*b)"},
      {"A?C", "Wildcard(a?c)"},
      {"case:A?C", "Wildcard(A?C){case}"},
      {"regex:a*b", "Regex(a*b)"},
      {"regex:noregex:a*b", "Wildcard(a*b)"},
      {"regex:(", "Invalid"},
      {"regex:[a-", "Invalid"},
      {"regex:", "EmptyText"},
      {"path:regex:^/home", "Regex(^/home){path}"},
      {"regex:a/b", "Regex(a/b)"},  // a regex keeps the word's path switch
      {"diacritics:\xC3\xA9", "Substring(\xC3\xA9)"},
      {"nodiacritics:x", "Substring(x)"},
      {"ascii:x", "Substring(x)"},
      {"utf8:x", "Substring(x)"},
      {"noascii:x", "Substring(x)"},
      {"wildcards:x", "Substring(x)"},
      {"nowildcards:a*", "Wildcard(a*)"},
      {"xyz:abc", "Substring(xyz:abc)"},
      {"c:", "Substring(c:)"},
      {":x", "Substring(:x)"},
      {"ÄBC", "Substring(\xC3\xA4" "bc)"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.in), c.want) << c.in;
}

TEST(ParseQuery, TypeWordsAndExtensions) {
  EXPECT_EQ(parsed("audio:"), kAudio);
  EXPECT_EQ(parsed("AUDIO:"), kAudio);
  // A type word with text behind it becomes two terms joined by And. Switches set before it still
  // reach the rest, which is why "^a" is a Regex in the next check.
  EXPECT_EQ(parsed("audio:beatles"), std::string("And(") + kAudio + ", Substring(beatles))");
  EXPECT_EQ(parsed("regex:audio:^a"), std::string("And(") + kAudio + ", Regex(^a))");
  EXPECT_EQ(parsed("folder:audio:"), std::string(kAudio) + "{folders}");
  // Extensions are lowercased and lose their leading dot, but keep the order in which they were
  // typed.
  EXPECT_EQ(parsed("ext:.JPG;png"), "ExtensionSet(jpg;png)");
  // The quotes keep the list in one word despite its spaces, and the spaces around each entry are
  // then trimmed.
  EXPECT_EQ(parsed("ext:\" txt ; .md\""), "ExtensionSet(txt;md)");
  // Empty entries are skipped, so only separators leave a set with no extensions, not an
  // EmptyText.
  EXPECT_EQ(parsed("ext:;;"), "ExtensionSet()");
  EXPECT_EQ(parsed("\"ext:txt\""), "Substring(ext:txt)");
}

TEST(ParseQuery, MatchOptionsAreTheStartingSwitches) {
  struct Case {
    const char* in;
    // The rows fill this by position: case, whole word, path, regex. Reordering the fields of
    // MatchOptions would silently change what the rows test.
    MatchOptions options;
    const char* want;
  } cases[] = {
      {"Foo", {1, 0, 0, 0}, "Substring(Foo){case}"},
      {"nocase:Foo", {1, 0, 0, 0}, "Substring(foo)"},
      {"foo", {0, 1, 0, 0}, "Substring(foo){ww}"},
      {"foo", {0, 0, 1, 0}, "Substring(foo){path}"},
      {"a.c", {0, 0, 0, 1}, "Regex(a.c)"},
      {"noregex:a.c", {0, 0, 0, 1}, "Substring(a.c)"},
      {"(", {0, 0, 0, 1}, "Invalid"},
      {"a b", {1, 1, 1, 0}, "And(Substring(a){case,ww,path}, Substring(b){case,ww,path})"},
  };
  // The options are only defaults, so a prefix in the word still wins: "nocase:Foo" with case
  // switched on gives foo. The last argument is the fold flag, off here.
  for (const auto& c : cases)
    EXPECT_EQ(describe_query(compile_query(c.in, 0, c.options, false)), c.want) << c.in;
}

TEST(ParseQuery, RegexHonoursCaseSwitch) {
  QueryNode insensitive = parse_query_text("regex:ABC", {});
  QueryNode sensitive = parse_query_text("case:regex:ABC", {});
  // The kinds are asserted first because std::get throws when the node holds another alternative.
  ASSERT_EQ(insensitive.kind(), QueryNodeKind::Regex);
  ASSERT_EQ(sensitive.kind(), QueryNodeKind::Regex);
  // The switch must reach RE2 itself, so the options of the compiled pattern are read instead of
  // the printed text.
  EXPECT_FALSE(std::get<RegexTerm>(insensitive.value).re->options().case_sensitive());
  EXPECT_TRUE(std::get<RegexTerm>(sensitive.value).re->options().case_sensitive());
}

// How many Not and group levels deep the tree goes.
int depth_of(const QueryNode& n) {
  int depth = 0;
  // Walking with a pointer keeps the stack flat, so measuring a deep tree cannot overflow by
  // itself.
  const QueryNode* p = &n;
  for (;;) {
    if (const auto* x = std::get_if<NotNode>(&p->value)) {
      p = x->child.get();
    } else if (const auto* a = std::get_if<AndNode>(&p->value)) {
      // Only the last child is followed, so the result is the depth of that branch and not the
      // maximum over the tree. It suits inputs whose nesting comes last, like "<x <x y". back()
      // needs at least one child.
      p = &a->children.back();
    } else if (const auto* o = std::get_if<OrNode>(&p->value)) {
      p = &o->children.back();
    } else {
      return depth;
    }
    ++depth;
  }
}

TEST(ParseQuery, NestingIsCapped) {
  // Exactly as many negations as the limit allows, so all of them must survive.
  std::string nots(kMaxQueryNesting, '!');
  EXPECT_EQ(depth_of(parse_query_text(nots + "a", {})), kMaxQueryNesting);
  // Deeper negations count as absent.
  EXPECT_EQ(depth_of(parse_query_text(nots + "!!!a", {})), kMaxQueryNesting);

  std::string groups;
  // The x keeps each level visible: a group holding only another group would collapse, as "<<a>>"
  // does. The groups are never closed and go 50 beyond the limit.
  for (int i = 0; i < kMaxQueryNesting + 50; ++i) groups += "<x ";
  QueryNode g = parse_query_text(groups + "y", {});
  // One level of slack either way leaves open how the innermost group is counted.
  EXPECT_LE(depth_of(g), kMaxQueryNesting + 1);
  EXPECT_GE(depth_of(g), kMaxQueryNesting - 1);
}

TEST(ParseQuery, HugePathologicalTextsNeitherCrashNorRecurseDeeply) {
  const std::string cases[] = {
      std::string(100000, '!') + "a",
      std::string(100000, '<') + "a",
      std::string(100000, '<') + std::string(100000, '>'),
      [] {
        std::string s;
        for (int i = 0; i < 50000; ++i) s += "!<";
        return s + "a";
      }(),
      [] {
        std::string s;
        for (int i = 0; i < 50000; ++i) s += "case: ";
        return s + "A";
      }(),
      [] {
        std::string s;
        for (int i = 0; i < 30000; ++i) s += "case:!<";
        return s;
      }(),
  };
  for (const std::string& text : cases) {
    QueryNode n = compile_query(text, 0, {}, /*fold=*/true);
    // depth_of counts Not nodes and groups together, and these texts mix both, hence a wider bound
    // than in NestingIsCapped. Only the first 20 characters go into the message, since the texts
    // are huge.
    EXPECT_LE(depth_of(n), 2 * kMaxQueryNesting + 2) << text.substr(0, 20);
    (void)query_has_content_term(n);
  }
  // Brackets beyond the limit must not swallow the words after them: a and b both survive.
  EXPECT_EQ(describe_query(parse_query_text(std::string(100000, '<') + "a b", {})),
            "And(Substring(a), Substring(b))");
}

TEST(QueryNode, DestroyingAVeryDeepHandBuiltTreeDoesNotRecurse) {
  QueryNode n = SubstringTerm{{}, "x"};
  // Each Not owns the previous tree through its child, so plain member-by-member destruction would
  // nest a million calls.
  for (int i = 0; i < 1000000; ++i) n = make_not(std::move(n));
  std::vector<QueryNode> v;
  // push_back moves the tree, whereas a braced initializer list would copy it.
  v.push_back(std::move(n));
  QueryNode a = make_and(std::move(v));
  for (int i = 0; i < 100000; ++i) {
    std::vector<QueryNode> w;
    w.push_back(std::move(a));
    // The moved-from node is assigned a new value here before it is used again.
    a = make_or(std::move(w));
  }
  EXPECT_TRUE(true);  // reaching the end of scope without a stack overflow is the test
}

}  // namespace
}  // namespace nv
