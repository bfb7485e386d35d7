/*
 * Holds the guide's text and example queries as compile-time tables. Each section has its own
 * array of examples, and kGuide ties title, explanation and array together in display order.
 * search_guide hands out a view of that table; all of it has static storage, so the spans and
 * string views stay valid for the whole run. Descriptions, titles and explanations are marked with
 * tr_key, while queries are not, since they must reach the search untranslated.
 */
#include "ui/dialogs/advanced_search/search_guide.h"

#include "core/base/translate.h"

namespace nv {
namespace {

// The quotes in the last query belong to it; the raw string keeps them without escapes. In the
// grouping example the brackets confine the OR to jpg and png, and holiday is required besides.
constexpr GuideExample kWords[] = {
    {tr_key("Names containing both words"), "report 2024"},
    {tr_key("Either word"), "invoice | receipt"},
    {tr_key("Leave out a word"), "photo !thumb"},
    {tr_key("Grouping"), "<jpg | png> holiday"},
    {tr_key("Exact phrase with a space"), R"("annual report")"},
};

constexpr GuideExample kWildcards[] = {
    {tr_key("Every text file"), "*.txt"},
    {tr_key("Names starting with IMG_"), "IMG_*"},
    {tr_key("Two characters after report_"), "report_??.*"},
    {tr_key("Folder named src anywhere"), "folder:src"},
};

// Raw strings let the backslashes stand as the pattern needs them. In the third pattern each "x?"
// makes the x optional, so doc, docx, xls and xlsx all match at the end of a name.
constexpr GuideExample kRegex[] = {
    {tr_key("Photos like IMG_1234.jpg"), R"(regex:"^IMG_\d{4}\.jpg$")"},
    {tr_key("Names that start with a digit"), R"(regex:^\d)"},
    {tr_key("Word or Excel files"), R"(regex:"\.(docx?|xlsx?)$")"},
    {tr_key("Names with a date 2024-05-17"), R"(regex:"\d{4}-\d{2}-\d{2}")"},
};

constexpr GuideExample kLocation[] = {
    {tr_key("Anything under a folder"), "/home/ report"},
    {tr_key("Only directly inside a folder"), "parent:/home"},
    {tr_key("Path contains Projects"), "path:projects .rs"},
};

// A size range is one term here, while the Build form writes its bounds as two parts, "size:>="
// and "size:<=".
constexpr GuideExample kTypeSizeDate[] = {
    {tr_key("Pictures only"), "pic:"},
    {tr_key("By extension"), "ext:pdf;docx"},
    {tr_key("Bigger than 100 MB"), "size:>100mb"},
    {tr_key("Between 1 and 10 MB"), "size:1mb-10mb"},
    {tr_key("Changed today"), "dm:today"},
    {tr_key("Changed in 2024"), "dm:2024"},
    {tr_key("Files only / folders only"), "file: report"},
};

constexpr GuideExample kNameDetails[] = {
    {tr_key("Starts with draft"), "startwith:draft"},
    {tr_key("Ends with _final.docx"), "endwith:_final.docx"},
    {tr_key("Names longer than 60 characters"), "len:>60"},
    {tr_key("Full paths longer than 200 characters"), "path:len:>200"},
    {tr_key("Full path starts with a folder"), "path:startwith:/home/"},
};

// The bytes \xC3\xA9 are "é" in UTF-8, written as escapes so that the query does not depend on the
// source file's encoding. A hex escape takes in any hex digits that follow, so text added after it
// may need a separate literal.
constexpr GuideExample kInsideFiles[] = {
    {tr_key("Text files mentioning invoice"), "ext:txt content:invoice"},
    {tr_key("Documents in a folder with a phrase"), R"(/home/ doc: content:"project plan")"},
    {tr_key("Exact case inside files"), "ext:log case:content:ERROR"},
    {tr_key("Text saved as UTF-16 (Unicode)"), "ext:txt utf16content:hello"},
    {tr_key("Old ANSI text files"), "ext:txt ansicontent:caf\xC3\xA9"},
};

constexpr GuideExample kModifiers[] = {
    {tr_key("Whole word only"), "ww:log"},
    {tr_key("Exact file name"), "wfn:readme.md"},
    {tr_key("Case-sensitive"), "case:README"},
};

// Each span takes its length from its array, so a new example needs no change here, though the
// count in the header's comment does. Adjacent literals join into a single catalog key, so
// rewording one changes the key its translation is looked up by.
constexpr GuideSection kGuide[] = {
    {tr_key("Words and operators"),
     tr_key(R"(Type part of a name. Spaces mean AND, | means OR, ! means NOT, < > group, "quotes" keep spaces.)"),
     kWords},
    {tr_key("Wildcards"),
     tr_key("* is any run of characters, ? is exactly one. With a wildcard the whole name must match."), kWildcards},
    {tr_key("Regular expressions"),
     tr_key("Start with regex: for full pattern matching (or turn on Search > Enable Regex). Case is ignored unless "
            "case: is added."),
     kRegex},
    {tr_key("Location"), tr_key("A slash in the text matches the full path. path: also matches folder names."),
     kLocation},
    {tr_key("Type, size and date"),
     tr_key("Filters and functions narrow the results. Sizes: kb, mb, gb. Dates: YYYY-MM-DD, today, yesterday, "
            "thisweek, thismonth, thisyear."),
     kTypeSizeDate},
    {tr_key("Name details"), tr_key("Match how a name starts or ends, or its length in characters."), kNameDetails},
    {tr_key("Inside files"),
     tr_key("content: reads each file and looks for the text inside it. It is slower, so add a type, folder or "
            "extension."),
     kInsideFiles},
    {tr_key("Modifiers"),
     tr_key("Put in front of a word: case: match case, ww: whole word, wfn: whole file name, path: match full path, "
            "file: / folder: only that kind. Add no to turn one off (nocase:)."),
     kModifiers},
};

}  // namespace

std::span<const GuideSection> search_guide() { return kGuide; }

}  // namespace nv
