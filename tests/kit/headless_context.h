#pragma once
// A toolkit context that runs frames without a window or a GPU: the draw lists
// are built in memory, so widgets can be driven and inspected in tests.

#include <imgui.h>

namespace nv::kit::testing {

class HeadlessContext {
 public:
  HeadlessContext() : context_(ImGui::CreateContext()), previous_(nullptr) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1000.0f, 640.0f);
    io.DeltaTime = 1.0f / 60.0f;
    io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
  }
  ~HeadlessContext() {
    if (in_frame_) ImGui::EndFrame();
    ImGui::DestroyContext(context_);
  }
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  void begin() {
    ImGui::SetCurrentContext(context_);
    ImGui::NewFrame();
    in_frame_ = true;
  }
  // Ends the frame and builds its draw data.
  ImDrawData* end() {
    ImGui::Render();
    in_frame_ = false;
    return ImGui::GetDrawData();
  }
  ImGuiContext* context() const { return context_; }

 private:
  ImGuiContext* context_;
  ImGuiContext* previous_;
  bool in_frame_ = false;
};

}  // namespace nv::kit::testing
