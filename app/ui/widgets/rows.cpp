#include "ui/widgets/rows.h"

#include <imgui_internal.h>

#include <cassert>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "ui/i18n/language.h"

namespace nv {
namespace {

struct Remembered {
  FlowMemory memory;
  int last_frame = 0;
  int changed_frames = 0;  // consecutive frames in which its sizes changed
};

// An area whose sizes keep changing (content that depends on where it is
// placed) stops asking for frames after this many, instead of redrawing forever.
constexpr int kMaxChangedFrames = 3;

// Per context (every native window has its own): the innermost open area,
// the areas' memory by id, and whether another frame was asked for.
struct ContextState {
  DirectionalArea* innermost = nullptr;
  std::unordered_map<ImGuiID, Remembered> memory;
  int last_sweep = 0;
  // Ids used in the current frame, to tell apart areas that share an id.
  std::unordered_map<ImGuiID, int> uses;
  int uses_frame = -1;
};

// One flag for all contexts: further native windows are drawn inside the main
// window's frame, so one more main frame redraws them too.
bool frame_requested = false;

std::map<ImGuiContext*, ContextState>& states() {
  static std::map<ImGuiContext*, ContextState> s;
  return s;
}

// A context's state goes with the context.
void forget_context(ImGuiContext* ctx, ImGuiContextHook*) { states().erase(ctx); }

ContextState& state() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  auto [it, added] = states().try_emplace(ctx);
  if (added) {
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Callback = forget_context;
    ImGui::AddContextHook(ctx, &hook);
  }
  return it->second;
}

// Areas not drawn for a while are forgotten; a returning one starts afresh.
constexpr int kForgetAfterFrames = 600;

void sweep(ContextState& st, int frame) {
  if (frame - st.last_sweep < kForgetAfterFrames) return;
  st.last_sweep = frame;
  std::erase_if(st.memory, [&](const auto& kv) { return frame - kv.second.last_frame > kForgetAfterFrames; });
}

}  // namespace

DirectionalArea::DirectionalArea(const char* id, FlowKind kind) {
  ContextState& st = state();
  outer_ = st.innermost;
  window_ = ImGui::GetCurrentWindow();
  parent_ = current_directional_area();
  ImGuiID iid = ImGui::GetID(id);
  int frame = ImGui::GetFrameCount();
  if (st.uses_frame != frame) {
    st.uses.clear();
    st.uses_frame = frame;
  }
  // Two areas with one id (a row drawn in a loop) would share one memory and
  // fight over it; the second and later ones get ids of their own.
  if (int n = st.uses[iid]++; n > 0) iid = ImHashData(&n, sizeof n, iid);
  key_ = iid;
  if (parent_ != nullptr) parent_->begin_item(std::nullopt, parent_->kind() == FlowKind::kScope);
  start_ = ImGui::GetCursorScreenPos();
  const ImGuiStyle& style = ImGui::GetStyle();
  frame_.kind = kind;
  frame_.right_to_left = ui_is_right_to_left();
  frame_.left = start_.x;
  frame_.right = start_.x + std::max(0.0f, ImGui::GetContentRegionAvail().x);
  frame_.top = start_.y;
  frame_.spacing_x = style.ItemSpacing.x;
  frame_.spacing_y = style.ItemSpacing.y;
  frame_.min_line_height = kind == FlowKind::kScope ? 0.0f : ImGui::GetFrameHeight();

  sweep(st, frame);
  auto it = st.memory.find(iid);
  bool first = it == st.memory.end();
  placer_.emplace(frame_, first ? FlowMemory{} : it->second.memory, first);
  // A new area's sizes are guesses: draw its first frame invisibly.
  hidden_ = first;
  if (hidden_) ImGui::PushStyleVar(ImGuiStyleVar_Alpha, 0.0f);
  st.innermost = this;
}

DirectionalArea::~DirectionalArea() {
  if (!finished_) finish();
}

void DirectionalArea::begin_item(std::optional<ImVec2> known, bool full_width) {
  assert(!in_item_ && !finished_);
  Size2 plan = known ? Size2{known->x, known->y} : placer_->planned_size();
  if (full_width) plan.w = width();
  Point2 p = placer_->place(plan, ImGui::GetCursorScreenPos().y);
  // ImGui keeps items on whole pixels; a fractional start changes the size it reports.
  ImGui::SetCursorScreenPos(ImVec2(IM_FLOOR(p.x), IM_FLOOR(p.y)));
  ImGui::BeginGroup();
  in_item_ = true;
}

void DirectionalArea::end_item() {
  assert(in_item_);
  ImGui::EndGroup();
  ImVec2 size = ImGui::GetItemRectSize();
  placer_->placed(Size2{size.x, size.y});
  in_item_ = false;
}

ItemResponse DirectionalArea::finish() {
  if (finished_) return response_;
  assert(!in_item_);
  finished_ = true;
  ContextState& st = state();
  st.innermost = outer_;

  ImVec2 min(std::min(frame_.left, placer_->used_min_x()), frame_.top);
  float bottom = std::max(placer_->used_bottom(), frame_.top + frame_.min_line_height);
  // A scope also covers widgets added to it directly.
  if (frame_.kind == FlowKind::kScope)
    bottom = std::max(bottom, ImGui::GetCursorScreenPos().y - frame_.spacing_y);
  ImVec2 max(std::max(frame_.right, placer_->used_max_x()), bottom);
  if (hidden_) ImGui::PopStyleVar();

  Remembered& r = st.memory[key_];
  bool changed = placer_->changed() || (hidden_ && !placer_->memory().sizes.empty());
  r.memory = placer_->memory();
  r.last_frame = ImGui::GetFrameCount();
  r.changed_frames = changed ? r.changed_frames + 1 : 0;
  if (changed && r.changed_frames <= kMaxChangedFrames) frame_requested = true;

  ImGui::SetCursorScreenPos(min);
  ImRect box(min, max);
  ImGui::ItemSize(box.GetSize());
  ImGui::ItemAdd(box, 0);
  response_ = ItemResponse{min, max, ImGui::IsItemHovered(), ImGui::IsItemClicked(ImGuiMouseButton_Left)};
  if (parent_ != nullptr) parent_->end_item();
  return response_;
}

DirectionalArea* current_directional_area() {
  if (ImGui::GetCurrentContext() == nullptr) return nullptr;
  // Items go to an area only in the window it was opened in: a tooltip,
  // popup or child window opened inside a row lays out on its own.
  DirectionalArea* area = state().innermost;
  return area != nullptr && area->window_ == ImGui::GetCurrentWindow() ? area : nullptr;
}

bool take_layout_frame_request() { return std::exchange(frame_requested, false); }

}  // namespace nv
