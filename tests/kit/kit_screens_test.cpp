// The kit's widgets drawn in a real window under Xvfb and read back from the
// screen: every message box icon in a left-to-right and a mirrored Arabic box,
// and the splash card in both themes. The images are written to the folder
// named by NVFIND_KIT_SCREENS (a fresh temporary folder when unset) so that
// they can be looked at; the tests check a few pixels of each.

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image_write.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/dialogs/message_box.h"
#include "kit/input/frame_input.h"
#include "kit/splash/splash_screen.h"
#include "support/spawn.h"

namespace nv::kit {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A display for the test: the one in DISPLAY, or a private Xvfb started here.
class Display {
 public:
  Display() {
    const char* have = std::getenv("DISPLAY");
    if (have != nullptr && *have != '\0') {
      ok_ = true;
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buf[16] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (pid_ > 0 && n > 0) {
      setenv("DISPLAY", (":" + std::string(buf, strcspn(buf, "\n"))).c_str(), 1);
      ok_ = true;
    }
  }
  ~Display() {
    if (pid_ > 0) {
      nv::testing::stop_process(pid_);  // Xvfb can hang in its own shutdown
      unsetenv("DISPLAY");
    }
  }
  bool ok() const { return ok_; }

 private:
  pid_t pid_ = -1;
  bool ok_ = false;
};

// One display and one GLFW for the whole test program. GLFW is never
// terminated: that would unload the GL driver before the leak check runs and
// leave its allocations without names.
bool gui_ready() {
  static Display display;
  static const bool ready = display.ok() && glfwInit() == GLFW_TRUE;
  return ready;
}

struct Pixel {
  int r, g, b;
};

// One window with its own toolkit context, drawing scenes and reading them back.
class Screen {
 public:
  Screen(int width, int height) : width_(width), height_(height) {
    if (!gui_ready()) return;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    window_ = glfwCreateWindow(width, height, "kit", nullptr, nullptr);
    if (window_ == nullptr) return;
    glfwMakeContextCurrent(window_);
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    static const ImWchar ranges[] = {0x0020, 0x02FF, 0x0600, 0x06FF, 0x2000, 0x206F,
                                     0xFB50, 0xFDFF, 0xFE70, 0xFEFF, 0};
    body_ = io.Fonts->AddFontFromFileTTF(kDejaVu, 13.0f, nullptr, ranges);
    io.Fonts->AddFontFromFileTTF(kDejaVu, 30.0f, nullptr, ranges);
    ImGui_ImplGlfw_InitForOpenGL(window_, /*install_callbacks=*/false);
    ImGui_ImplOpenGL3_Init("#version 130");
  }
  ~Screen() {
    if (context_ != nullptr) {
      forget_frame_input(context_);
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplGlfw_Shutdown();
      ImGui::DestroyContext(context_);
    }
    if (window_ != nullptr) glfwDestroyWindow(window_);
  }
  bool ok() const { return window_ != nullptr && body_ != nullptr; }

  // Draws `frames` frames of `scene` over a plain window with some text, then
  // reads the last one back.
  void draw(int frames, bool dark, const std::function<void()>& scene) {
    if (dark) {
      ImGui::StyleColorsDark();
    } else {
      ImGui::StyleColorsLight();
    }
    for (int i = 0; i < frames; ++i) {
      glfwPollEvents();
      ImGui_ImplOpenGL3_NewFrame();
      ImGui_ImplGlfw_NewFrame();
      ImGui::NewFrame();
      ImGui::SetNextWindowPos({0, 0});
      ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
      ImGui::Begin("backdrop", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
      for (int line = 0; line < 20; ++line) ImGui::Text("Results row %d   /home/user/Documents/report-%d.pdf", line, line);
      ImGui::End();
      scene();
      ImGui::Render();
      int w = 0, h = 0;
      glfwGetFramebufferSize(window_, &w, &h);
      glViewport(0, 0, w, h);
      glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
      glFinish();
      if (i + 1 == frames) {
        pixels_.assign(static_cast<size_t>(w) * h * 3, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
      }
      glfwSwapBuffers(window_);
    }
  }

  Pixel at(float x, float y) const {
    const int ix = static_cast<int>(x), iy = height_ - 1 - static_cast<int>(y);
    const unsigned char* p = &pixels_[(static_cast<size_t>(iy) * width_ + ix) * 3];
    return {p[0], p[1], p[2]};
  }

  std::string save(const std::string& name) const {
    std::vector<unsigned char> flipped(pixels_.size());
    const size_t row = static_cast<size_t>(width_) * 3;
    for (int y = 0; y < height_; ++y)
      std::copy_n(&pixels_[(height_ - 1 - y) * row], row, &flipped[y * row]);
    const fs::path path = folder() / (name + ".png");
    stbi_write_png(path.c_str(), width_, height_, 3, flipped.data(), static_cast<int>(row));
    return path;
  }

  static fs::path folder() {
    static fs::path dir = [] {
      const char* want = std::getenv("NVFIND_KIT_SCREENS");
      fs::path d = want && *want ? fs::path(want) : fs::temp_directory_path() / ("kit-screens-" + std::to_string(getpid()));
      fs::create_directories(d);
      return d;
    }();
    return dir;
  }

 private:
  int width_, height_;
  GLFWwindow* window_ = nullptr;
  ImGuiContext* context_ = nullptr;
  ImFont* body_ = nullptr;
  std::vector<unsigned char> pixels_;
};

bool near(Pixel p, int r, int g, int b, int tolerance = 12) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

class KitScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gui_ready()) GTEST_SKIP() << "no X display and no Xvfb";
  }
};

struct IconCase {
  MessageIcon icon;
  const char* name;
  Pixel background;
};
const IconCase kIcons[] = {
    {MessageIcon::Information, "information", {2, 132, 199}}, {MessageIcon::Warning, "warning", {245, 158, 11}},
    {MessageIcon::Error, "error", {236, 41, 56}},             {MessageIcon::Question, "question", {79, 70, 229}},
    {MessageIcon::Success, "success", {21, 163, 71}},         {MessageIcon::AppBadge, "app-badge", {2, 132, 199}},
};

TEST_F(KitScreens, MessageBoxesInBothDirections) {
  Screen screen(640, 400);
  ASSERT_TRUE(screen.ok()) << "no window";
  for (bool arabic : {false, true}) {
    for (const IconCase& c : kIcons) {
      MessageBox box = arabic ? MessageBox(c.icon, "استبعاد جذر المصدر؟",
                                           "استبعاد ⁦/home/user⁩ يخفي مصدرًا كاملًا (3 مجلدات). هل تريد المتابعة؟",
                                           {{"موافق", ButtonKind::Accept}, {"إلغاء", ButtonKind::Cancel},
                                            {"التفاصيل", ButtonKind::Extra}})
                              : MessageBox(c.icon, "Exclude source root?",
                                           "Excluding /home/user hides an entire source. Continue?\n"
                                           "Nothing is deleted from the disk.",
                                           {{"OK", ButtonKind::Accept}, {"Cancel", ButtonKind::Cancel},
                                            {"Details", ButtonKind::Extra}});
      box.left_to_right = !arabic;
      box.default_button = 1;
      screen.draw(8, /*dark=*/arabic, [&] { box.show(); });
      const std::string name = std::string("message-") + (arabic ? "ar-" : "en-") + c.name;
      std::printf("%s\n", screen.save(name).c_str());

      char window_name[40];
      std::snprintf(window_name, sizeof window_name, "##nv_message_box_%08X", box.id);
      ImGuiWindow* w = ImGui::FindWindowByName(window_name);
      ASSERT_NE(w, nullptr) << name;
      // The icon's middle shows its background colour, at the leading edge.
      const float icon_x = arabic ? w->Pos.x + w->Size.x - 18.0f - 22.0f : w->Pos.x + 18.0f + 22.0f;
      const float icon_y = w->Pos.y + 18.0f + 22.0f;
      const Pixel centre = screen.at(icon_x + (c.icon == MessageIcon::AppBadge ? -11.0f : -14.0f), icon_y + 12.0f);
      EXPECT_TRUE(near(centre, c.background.r, c.background.g, c.background.b))
          << name << " got " << centre.r << "," << centre.g << "," << centre.b;
      // The accent OK button at the trailing end of the button row... which in
      // a mirrored box is its left end.
      const float ok_x = arabic ? w->Pos.x + 18.0f + 6.0f : w->Pos.x + w->Size.x - 18.0f - 6.0f;
      const Pixel ok = screen.at(ok_x, w->Pos.y + w->Size.y - 18.0f - 4.0f);
      EXPECT_TRUE(near(ok, 2, 132, 199, 20)) << name << " OK button " << ok.r << "," << ok.g << "," << ok.b;
    }
  }
}

TEST_F(KitScreens, SplashCardInBothThemes) {
  Screen screen(1000, 640);
  ASSERT_TRUE(screen.ok()) << "no window";
  const SplashClock::time_point frozen = SplashClock::now();
  struct Case {
    bool dark;
    const char* tagline;
    const char* name;
    Pixel background;
  } cases[] = {
      {false, "Search file and folder names on your drives.", "splash-light", {244, 247, 249}},
      {true, "ابحث عن الملفات والمجلدات بالاسم على أقراصك.", "splash-dark-ar", {16, 20, 24}},
  };
  for (const Case& c : cases) {
    SplashScreen splash({"Nelvo Find", "1.0.0 r5", "Beta", c.tagline, ""}, nullptr, [&] { return frozen; });
    screen.draw(3, c.dark, [&] { EXPECT_TRUE(splash.show()); });
    std::printf("%s\n", screen.save(c.name).c_str());
    EXPECT_TRUE(near(screen.at(5, 5), c.background.r, c.background.g, c.background.b, 2)) << c.name;
    // The built-in mark: the accent box above the middle.
    EXPECT_TRUE(near(screen.at(500 - 40, 320 - 70 - 40), 8, 145, 178, 2)) << c.name;
  }
}

}  // namespace
}  // namespace nv::kit
