#include "ui/dialogs/advanced_search/search_guide.h"

namespace nv {
namespace {

constexpr GuideExample kWords[] = {
    {"Names containing both words", "report 2024"},
    {"Either word", "invoice | receipt"},
    {"Leave out a word", "photo !thumb"},
    {"Grouping", "<jpg | png> holiday"},
    {"Exact phrase with a space", R"("annual report")"},
};

constexpr GuideExample kWildcards[] = {
    {"Every text file", "*.txt"},
    {"Names starting with IMG_", "IMG_*"},
    {"Two characters after report_", "report_??.*"},
    {"Folder named src anywhere", "folder:src"},
};

constexpr GuideExample kRegex[] = {
    {"Photos like IMG_1234.jpg", R"(regex:"^IMG_\d{4}\.jpg$")"},
    {"Names that start with a digit", R"(regex:^\d)"},
    {"Word or Excel files", R"(regex:"\.(docx?|xlsx?)$")"},
    {"Names with a date 2024-05-17", R"(regex:"\d{4}-\d{2}-\d{2}")"},
};

constexpr GuideExample kLocation[] = {
    {"Anything under a folder", R"(C:\Windows\ notepad)"},
    {"Only directly inside a folder", R"(parent:C:\Windows)"},
    {"Path contains Projects", "path:projects .rs"},
};

constexpr GuideExample kTypeSizeDate[] = {
    {"Pictures only", "pic:"},
    {"By extension", "ext:pdf;docx"},
    {"Bigger than 100 MB", "size:>100mb"},
    {"Between 1 and 10 MB", "size:1mb-10mb"},
    {"Changed today", "dm:today"},
    {"Changed in 2024", "dm:2024"},
    {"Files only / folders only", "file: report"},
};

constexpr GuideExample kNameDetails[] = {
    {"Starts with draft", "startwith:draft"},
    {"Ends with _final.docx", "endwith:_final.docx"},
    {"Names longer than 60 characters", "len:>60"},
    {"Full paths longer than 200 characters", "path:len:>200"},
    {"Full path starts with a folder", R"(path:startwith:C:\Users\)"},
};

constexpr GuideExample kInsideFiles[] = {
    {"Text files mentioning invoice", "ext:txt content:invoice"},
    {"Documents in a folder with a phrase", R"(C:\Users\ doc: content:"project plan")"},
    {"Exact case inside files", "ext:log case:content:ERROR"},
    {"Text saved as UTF-16 (Unicode)", "ext:txt utf16content:hello"},
    {"Old ANSI text files", "ext:txt ansicontent:caf\xC3\xA9"},
};

constexpr GuideExample kModifiers[] = {
    {"Whole word only", "ww:log"},
    {"Exact file name", "wfn:readme.md"},
    {"Case-sensitive", "case:README"},
};

constexpr GuideSection kGuide[] = {
    {"Words and operators",
     R"(Type part of a name. Spaces mean AND, | means OR, ! means NOT, < > group, "quotes" keep spaces.)", kWords},
    {"Wildcards", "* is any run of characters, ? is exactly one. With a wildcard the whole name must match.",
     kWildcards},
    {"Regular expressions",
     "Start with regex: for full pattern matching (or turn on Search > Enable Regex). Case is ignored unless "
     "case: is added.",
     kRegex},
    {"Location", "A backslash in the text matches the full path. path: also matches folder names.", kLocation},
    {"Type, size and date",
     "Filters and functions narrow the results. Sizes: kb, mb, gb. Dates: YYYY-MM-DD, today, yesterday, "
     "thisweek, thismonth, thisyear.",
     kTypeSizeDate},
    {"Name details", "Match how a name starts or ends, or its length in characters.", kNameDetails},
    {"Inside files",
     "content: reads each file and looks for the text inside it. It is slower, so add a type, folder or "
     "extension.",
     kInsideFiles},
    {"Modifiers",
     "Put in front of a word: case: match case, ww: whole word, wfn: whole file name, path: match full path, "
     "file: / folder: only that kind. Add no to turn one off (nocase:).",
     kModifiers},
};

}  // namespace

std::span<const GuideSection> search_guide() { return kGuide; }

}  // namespace nv
