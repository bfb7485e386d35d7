/*
 * Loads one file in the background and draws the result in a native window, frame by frame.
 * open_preview() gives the loader a channel and keeps a handle to it in the state;
 * show_preview_window() polls that channel before it draws, so the content is replaced between
 * frames and not in the middle of one. From then on the alternative held in the content decides
 * what is drawn: text by the text view, a picture through its texture, a message as a label. A
 * picture needs one step more, as its pixels must become a texture inside the window's frame
 * first.
 */
#include "ui/dialogs/preview/preview_window.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include "core/actions/default_app.h"
#include "core/base/text.h"
#include "ui/i18n/dates.h"
#include "ui/i18n/language.h"
#include "ui/i18n/numbers.h"
#include "ui/i18n/tr.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/path_label.h"
#include "ui/widgets/rows.h"

namespace nv {
namespace {

inline constexpr int kPreviewWidth = 720;
inline constexpr int kPreviewHeight = 500;

// A framed button with a laid-out label (ImGui's own shows Arabic unjoined).
bool preview_button(const char* id, std::string_view label) {
  WidgetText text = directional_rich_text(make_widget_text(std::string(label), TextStyle::kButton));
  const ImVec2 pad = ImGui::GetStyle().FramePadding;
  const ImVec2 ts = text.size();
  // The button is at least one font line high and a lower label is centred in it: with a label 14
  // high, a font size of 16 and a padding of 4 the button is 24 high and the label starts 5 below
  // its top.
  const ImVec2 size(ts.x + pad.x * 2, std::max(ts.y, ImGui::GetFontSize()) + pad.y * 2);
  const bool pressed = ImGui::InvisibleButton(id, size);
  const ImGuiCol fill = ImGui::IsItemActive()    ? ImGuiCol_ButtonActive
                        : ImGui::IsItemHovered() ? ImGuiCol_ButtonHovered
                                                 : ImGuiCol_Button;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
  dl->AddRectFilled(a, b, ImGui::GetColorU32(fill), ImGui::GetStyle().FrameRounding);
  text.draw(dl, ImVec2(a.x + pad.x, a.y + (size.y - ts.y) * 0.5f));
  return pressed;
}


// The picture goes to the GPU in the preview window's own frame, where its
// GL context is current; the pixels are not kept after that.
void upload_picture(PreviewWindow& p) {
  auto* image = std::get_if<PreviewImage>(&p.content);
  // Later frames stop here, because the texture exists or the pixels are gone, so a picture is
  // uploaded once.
  if (image == nullptr || image->rgba.empty() || p.texture) return;
  RgbaImage rgba{image->width, image->height, std::move(image->rgba)};
  p.texture = Texture::create(rgba, /*linear_filter=*/true);
  // A moved-from buffer has no promised state; clearing it makes the empty test above hold in
  // later frames.
  image->rgba.clear();
}

void preview_content(PreviewWindow& p) {
  if (std::holds_alternative<PreviewText>(p.content)) {
    // draw() stands first in the condition, so the text is drawn even when no repaint is set.
    if (p.text_view.draw(ImGui::GetContentRegionAvail().x) && p.repaint) p.repaint();
  } else if (auto* message = std::get_if<PreviewMessage>(&p.content)) {
    directional_scope("preview_message", [&](DirectionalArea&) { bidi_label(message->text); });
  } else if (p.texture) {
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const PicturePlacement at = place_picture(static_cast<float>(p.texture->width()),
                                              static_cast<float>(p.texture->height()), avail.x, avail.y);
    // The placement counts from the corner of the free area, where the cursor stands, so the two
    // are added.
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + at.x, ImGui::GetCursorPosY() + at.y));
    ImGui::Image(p.texture->id(), ImVec2(at.width, at.height));
  }
}

void preview_window_body(PreviewWindow& p) {
  // Comes before preview_content(), so the picture shows in the same frame that uploads it.
  upload_picture(p);
  directional_scope("preview_head", [&](DirectionalArea&) {
    path_label(p.display_name, ImGui::GetColorU32(ImGuiCol_Text));
    if (!p.header.empty()) bidi_label(p.header);
    directional_row("preview_open_buttons", [&](DirectionalArea& row) {
      if (row.item([&] { return preview_button("##open-file", tr("Open file")); })) open_previewed_file(p.path, p.report);
      if (row.item([&] { return preview_button("##open-with", tr("Open with...")); }))
        open_previewed_file(p.path, p.report);
    });
  });
  ImGui::BeginChild("preview_scroll", ImVec2(0, 0), /*border=*/true, ImGuiWindowFlags_HorizontalScrollbar);
  preview_content(p);
  // ImGui wants EndChild() after each BeginChild(), whatever that returned.
  ImGui::EndChild();
}

}  // namespace

void open_previewed_file(const std::string& path, const std::function<void(std::string)>& report) {
  try {
    // Path and report are captured as copies: the detached thread may outlive the caller's strings
    // and the window itself.
    std::thread([path, report] {
      std::optional<std::string> error = open_with_default_app(path);
      if (error && report) report(std::move(*error));
    }).detach();
  } catch (const std::system_error&) {
    // The std::thread constructor throws when no thread can be started. Here `report` runs on the
    // calling thread, while a failed opening is reported from the new one.
    if (report) report(std::string(tr("Could not start a background task; try again in a moment")));
  }
}

PicturePlacement place_picture(float width, float height, float area_width, float area_height) {
  if (width <= 0 || height <= 0) return {};
  // The smaller ratio wins, and 1 caps it: 1000 x 500 in an area of 400 x 300 gives min(1, 0.4,
  // 0.6) = 0.4, so 400 x 200 at offset (0, 50). An area side below 1 counts as 1, which keeps the
  // scale positive.
  const float scale = std::min({1.0f, std::max(area_width, 1.0f) / width, std::max(area_height, 1.0f) / height});
  // Whole pixels: a picture at its own size stays sharp.
  const float w = std::round(width * scale), h = std::round(height * scale);
  // Rounding can make the picture slightly larger than the area (100.5 becomes 101); the offset
  // then stays 0 instead of turning negative.
  return PicturePlacement{std::floor(std::max(0.0f, area_width - w) / 2), std::floor(std::max(0.0f, area_height - h) / 2),
                          w, h};
}

std::string preview_header_text(const PreviewFileFacts& facts) {
  return tr_format("{count} bytes  |  Modified: {date}",
                   {{"count", group_thousands(facts.size)}, {"date", isolate_ltr(format_date_time(facts.mtime))}});
}

PreviewLoaded load_preview_as(const std::string& path, const std::string& display_name,
                              const std::optional<PreviewFileFacts>& item_facts) {
  PreviewLoad load = load_preview(path);
  PreviewLoaded out{item_facts ? item_facts : load.facts, std::move(load.content)};
  // An error about an extracted copy speaks of the item the user chose.
  if (auto* message = std::get_if<PreviewMessage>(&out.content); message != nullptr && path != display_name)
    message->text = replace_all(message->text, path, display_name);
  return out;
}

PreviewWindow open_preview(std::string path, std::string display_name, std::optional<PreviewFileFacts> item_facts,
                           std::function<void()> repaint, const PreviewThreadStarter& start) {
  PreviewWindow p;
  p.path = std::move(path);
  p.display_name = std::move(display_name);
  p.repaint = repaint;
  // Without the item's facts the header stays empty until the answer brings the file's own.
  if (item_facts) p.header = preview_header_text(*item_facts);
  p.content = PreviewMessage{std::string(tr("Loading preview..."))};
  auto channel = std::make_shared<PreviewChannel>();
  // The loader gets copies and the shared channel, no reference to `p`, which is returned to the
  // caller while the loader may still run. The strings come from `p` because the parameters were
  // moved from above.
  const bool started = start([channel, path = p.path, name = p.display_name, item_facts, repaint] {
    // The answer is sent before the repaint is asked for; the other way round, the requested frame
    // could find the channel empty and nothing would ask for another.
    channel->send(load_preview_as(path, name, item_facts));
    if (repaint) repaint();
  });
  if (started) {
    // The receiver is set only for a running loader. Otherwise it stays null, and
    // take_preview_answer() leaves the failure message in place.
    p.receiver = std::move(channel);
  } else {
    p.content = PreviewMessage{std::string(tr("Could not start a background task; try again in a moment"))};
  }
  return p;
}

bool take_preview_answer(PreviewWindow& p) {
  if (!p.receiver) return false;
  std::optional<PreviewLoaded> answer = p.receiver->try_recv();
  if (!answer) return false;
  // There is one answer per preview, so polling ends here: later calls return at the first test.
  p.receiver.reset();
  p.header = answer->facts ? preview_header_text(*answer->facts) : std::string();
  // upload_picture() does nothing while a texture exists, so an old one must go before new content
  // can be shown.
  p.texture.reset();
  p.content = std::move(answer->content);
  // Only the string moves to the text view. The content still holds the PreviewText alternative,
  // by which preview_content() chooses the text branch.
  if (auto* text = std::get_if<PreviewText>(&p.content)) p.text_view.set_text(std::move(text->text));
  return true;
}

std::optional<std::string> show_preview_window(PreviewWindow& p) {
  // Polled before drawing, so an answer that has arrived shows in this very frame.
  take_preview_answer(p);
  if (!p.window) {
    auto opened = NativeWindow::open(NativeWindowOptions{.title = std::string(tr("File preview")),
                                                         .width = kPreviewWidth,
                                                         .height = kPreviewHeight,
                                                         .min_width = 240,
                                                         .min_height = 160});
    if (!opened) {
      p.open = false;
      return opened.error();
    }
    p.window = std::move(*opened);
  }
  p.window->frame([&] { preview_window_body(p); });
  if (p.window->close_requested()) p.open = false;
  return std::nullopt;
}

}  // namespace nv
