// Results table speed: CPU time of one frame of the table over a headless
// ImGui context with the real body font, for results of 2,000,000 and
// 20,000,000 rows, scrolled to the top, the middle and the end, with Latin
// and with mixed Arabic and Latin names, redrawn unchanged and scrolled by
// one row every frame. The table draws only visible rows and keeps their
// laid-out texts, so every figure should be the same for both sizes.
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build/release ui_table_bench
//   build/release/ui_table_bench [frames]

#include <imgui.h>
#include <imgui_freetype.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_common.h"
#include "core/index/index_store.h"
#include "core/index/shared_index.h"
#include "ui/i18n/language.h"
#include "ui/i18n/numbers.h"
#include "ui/shell/theme.h"
#include "ui/table/results_table.h"

namespace {

using bench::Clock;

// Folders of each language, each with files: Latin names, or names mixing
// Arabic words with Latin words and digits.
constexpr std::uint32_t kFolders = 1000;
// Each language gets 1000 x 1000, so one million files, and the index holds two million in all;
// longer result lists repeat these ids.
constexpr std::uint32_t kFilesPerFolder = 1000;

// Gives names such as "annual report 7 (v3).pdf". The file number `i` keeps the names within one
// folder distinct. The bounds 12 and 7 are the lengths of the two arrays and must change with
// them.
std::string latin_name(bench::Rng& rng, std::uint32_t i) {
  static const char* const words[] = {"annual", "report", "final", "budget", "meeting", "notes", "draft",
                                      "photo", "summer", "project", "release", "scan"};
  static const char* const exts[] = {".pdf", ".txt", ".jpg", ".docx", ".zip", ".mp3", ".xlsx"};
  return fmt::format("{} {} {} (v{}){}", words[rng.next(12)], words[rng.next(12)], i, rng.next(9),
                     exts[rng.next(7)]);
}

// Three of the twelve words are Latin or digits, so a name usually changes script and direction
// midway. With even draws, about one name in 64 gets no Arabic word at all.
std::string arabic_name(bench::Rng& rng, std::uint32_t i) {
  static const char* const words[] = {"تقرير", "المشروع", "ميزانية", "اجتماع", "ملاحظات", "مسودة", "صور",
                                      "الرحلة", "final", "report", "2025", "نسخة"};
  static const char* const exts[] = {".pdf", ".txt", ".jpg", ".docx", ".zip", ".mp3", ".xlsx"};
  return fmt::format("{} {} {} {}{}", words[rng.next(12)], words[rng.next(12)], words[rng.next(12)], i,
                     exts[rng.next(7)]);
}

struct Corpus {
  nv::SharedIndex index = nv::make_shared_index();
  std::vector<nv::EntryId> latin, arabic;  // file ids of each kind
};

// Inserts parents before their children, because each insert needs the id of its parent. The ids
// of the files are kept by language, while folder ids are used only as parents.
Corpus build_corpus() {
  Corpus c;
  bench::Rng rng;
  auto w = c.index->write();
  nv::EntryId root = w->insert_entry_next("/", nv::kNoEntry, true, 0, 1'700'000'000);
  nv::EntryId home = w->insert_entry_next("home", root, true, 0, 1'700'000'000);
  nv::EntryId user = w->insert_entry_next("user", home, true, 0, 1'700'000'000);
  for (int kind = 0; kind < 2; ++kind) {
    for (std::uint32_t f = 0; f < kFolders; ++f) {
      // One insert gets three levels of path as its name, so every file has a long folder text
      // without an entry for each level.
      std::string folder = kind == 0 ? fmt::format("Documents/projects {}/reports", f)
                                     : fmt::format("مشاريع {}/تقارير", f);
      nv::EntryId dir = w->insert_entry_next(folder, user, true, 0, 1'700'000'000);
      for (std::uint32_t i = 0; i < kFilesPerFolder; ++i) {
        std::string name = kind == 0 ? latin_name(rng, i) : arabic_name(rng, i);
        // Sizes spread below 4 GiB and times over 2^24 seconds, about 194 days, so the cells of
        // neighbouring rows hold different texts.
        nv::EntryId id = w->insert_entry_next(name, dir, false, rng.next(1ull << 32), 1'700'000'000 + rng.next(1 << 24));
        (kind == 0 ? c.latin : c.arabic).push_back(id);
      }
    }
  }
  return c;
}

// `rows` rows cycling through `ids` in a scattered order.
nv::SharedIds make_rows(const std::vector<nv::EntryId>& ids, nv::RowIndex rows) {
  auto list = std::make_shared<std::vector<nv::EntryId>>(rows);
  // 7919 shares no factor with the one million ids, so each million rows visits every id once
  // before repeating. Rows 0, 1 and 127 take ids 0, 7919 and 5713 (1,005,713 modulo 1,000,000).
  // Neighbouring rows therefore come from folders about eight apart. `ids` must not be empty,
  // since its size is the divisor.
  for (nv::RowIndex r = 0; r < rows; ++r) (*list)[r] = ids[(r * 7919) % ids.size()];
  return list;
}

struct Frame {
  double table_ms = 0;  // the table's draw call
  double whole_ms = 0;  // NewFrame to Render
};

// Runs one complete ImGui frame with the table as its only content. Nothing is sent to a graphics
// device, so both times are processor time alone.
Frame run_frame(nv::ResultsTableView& view, nv::ResultsTableInput& in) {
  Frame f;
  auto start = Clock::now();
  ImGui::NewFrame();
  // The window fills the display and has no title bar or scrollbar, so the table gets nearly the
  // same area in every case and the row counts stay comparable.
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("results", nullptr, ImGuiWindowFlags_NoDecoration);
  // Started after Begin, so the cost of setting up the window counts only in `whole_ms`.
  auto table_start = Clock::now();
  nv::ResultsTableOutput out = view.draw(in);
  f.table_ms = bench::ms_since(table_start);
  ImGui::End();
  ImGui::Render();
  f.whole_ms = bench::ms_since(start);
  (void)out;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 200;
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Keeps ImGui from reading or writing its settings file, so no state carries over from one run
  // to the next.
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1000, 640);
  // No platform backend fills in the display size and frame time, so both are set by hand before
  // the first NewFrame.
  io.DeltaTime = 1.0f / 60.0f;
  // Pairs of first and last code point, ended by 0. ImGui keeps the pointer until the atlas is
  // built, so the array must outlive the call that adds the font. The last two pairs are the
  // Arabic presentation forms.
  static const ImWchar ranges[] = {0x20, 0x24F, 0x600, 0x6FF, 0x2000, 0x206F, 0x25A0, 0x25FF,
                                   0xFB50, 0xFDFF, 0xFE70, 0xFEFF, 0};
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  if (io.Fonts->AddFontFromFileTTF("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13.0f, nullptr, ranges) ==
      nullptr) {
    std::fprintf(stderr, "bench: DejaVu Sans not found\n");
    return 2;
  }
  unsigned char* pixels;
  int w, h;
  // Called for its side effect: it builds the atlas, which must exist before the first NewFrame.
  // The pixels themselves are not used.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
  nv::install_style(ImGui::GetCurrentContext(), nv::make_style(ImGui::GetStyle(), false), false);
  nv::set_ui_language(nv::UiLanguage::english);

  auto build_start = Clock::now();
  Corpus corpus = build_corpus();
  fmt::print("index of {} entries built in {:.0f} ms; {} frames per figure (median)\n\n",
             corpus.latin.size() + corpus.arabic.size() + 3, bench::ms_since(build_start), frames);
  fmt::print("{:<12} {:<8} {:<7} {:<10} {:>6} {:>11} {:>11} {:>8} {:>14}\n", "results", "names", "place",
             "frames", "rows", "table ms", "frame ms", "layouts", "first page ms");

  for (nv::RowIndex count : {nv::RowIndex{2'000'000}, nv::RowIndex{20'000'000}}) {
    for (int kind = 0; kind < 2; ++kind) {
      nv::SharedIds rows = make_rows(kind == 0 ? corpus.latin : corpus.arabic, count);
      nv::RowIndexSet member_rows;
      nv::EntryIdSet expanded;
      nv::RowSelection selection;
      // Places the selection just below the first row of the middle position: rows from 1,000,003
      // for two million results, where the view starts at 1,000,000. The top and end positions
      // show no selected rows.
      nv::add_selection_range(selection, count / 2 + 3, count / 2 + 6);
      nv::RowCache row_cache;
      nv::ResultsTableInput in{.result_rows = rows,
                               .member_rows = member_rows,
                               .group_info = nullptr,
                               .expanded_groups = expanded,
                               .selection = selection,
                               .row_cache = row_cache,
                               .index = corpus.index,
                               .sort = {}};
      for (int place = 0; place < 3; ++place) {
        for (int scrolling = 0; scrolling < 2; ++scrolling) {
          // A new view for each case starts without laid-out texts, so its first frame pays for
          // the whole page. The row cache is declared outside these loops and serves all six cases
          // of a list.
          nv::ResultsTableView view;
          // The end position starts 40 rows before the end, at row 1,999,960 of two million.
          nv::RowIndex start = place == 0 ? 0 : place == 1 ? count / 2 : count - 40;
          view.set_scroll(nv::TableScroll{start, 0});
          const double first_page = run_frame(view, in).table_ms;  // every text laid out afresh
          // One more frame, left out of the figures, separates the costly first page from the
          // measured frames.
          run_frame(view, in);
          const nv::VisibleRows shown = view.geometry().rows;
          std::vector<double> table, whole;
          std::size_t layouts = 0;
          for (int i = 0; i < frames; ++i) {
            if (scrolling) {
              // One row down, or up again at the end.
              nv::TableScroll s = view.scroll();
              // At the end the row is worked out from `start` and `i`, not from the view's own
              // position: 1,999,959, then 1,999,958 and so on. Elsewhere each step adds one to the
              // position the view reports.
              s.first_row = place == 2 ? start - 1 - static_cast<nv::RowIndex>(i) : s.first_row + 1;
              view.set_scroll(s);
            }
            Frame f = run_frame(view, in);
            table.push_back(f.table_ms);
            whole.push_back(f.whole_ms);
            // Summed over the frames and printed as a mean, while the times are medians. 40
            // layouts in 200 frames show as 0.2, whereas a few slow frames hardly move the times.
            layouts += view.geometry().texts_laid_out;
          }
          static const char* const places[] = {"top", "middle", "end"};
          fmt::print("{:<12} {:<8} {:<7} {:<10} {:>6} {:>11.3f} {:>11.3f} {:>8.1f} {:>14.3f}\n",
                     nv::group_thousands(count), kind == 0 ? "Latin" : "Arabic", places[place],
                     scrolling ? "scrolling" : "unchanged", shown.end - shown.first, bench::median(table),
                     bench::median(whole), static_cast<double>(layouts) / frames, first_page);
        }
      }
    }
  }
  ImGui::DestroyContext();
  return 0;
}
