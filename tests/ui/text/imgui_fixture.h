#pragma once
// A headless ImGui context with a real font (DejaVu Sans with its Arabic
// presentation forms), for tests that measure and draw text or lay out
// widgets without a window. Frames run on the CPU; nothing is rendered.

#include <imgui.h>
#include <imgui_freetype.h>

#include <functional>
#include <string>

namespace nv::testing {

inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class ImGuiFixture {
 public:
  ImGuiFixture() {
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.0f / 60.0f;
    static const ImWchar ranges[] = {0x0020, 0x024F, 0x0600, 0x06FF, 0x2000, 0x206F,
                                     0xFB50, 0xFDFF, 0xFE70, 0xFEFF, 0};
    io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    font_ = io.Fonts->AddFontFromFileTTF(kDejaVuSans, 13.0f, nullptr, ranges);
    if (font_ == nullptr) font_ = io.Fonts->AddFontDefault();
    unsigned char* pixels;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1)));
  }
  ~ImGuiFixture() { ImGui::DestroyContext(ctx_); }

  ImFont* font() const { return font_; }
  bool has_real_font() const { return font_->ConfigData && std::string(font_->ConfigData->Name).find("DejaVu") != std::string::npos; }

  // Runs one frame with `body` inside a window filling the display.
  void frame(const std::function<void()>& body) {
    ImGui::SetCurrentContext(ctx_);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(800, 600));
    ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
    body();
    ImGui::End();
    ImGui::Render();
  }

 private:
  ImGuiContext* ctx_;
  ImFont* font_ = nullptr;
};

}  // namespace nv::testing
