// Opens the real window (needs an X display; run under
//   xvfb-run -a -s "-screen 0 1280x720x24" app_tests --gtest_filter='WindowedScreenshot*'
// ) and checks the picture a player would see of a small scene.

#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/windowed.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_library.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "support/engine_fixture.h"
#include "support/pictures.h"

// The system's graphics and desktop libraries keep allocations until the process ends, some in
// libraries that are unloaded before the leak check runs; those are kept loaded (below) so that
// the check can name them, and are not reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

// Keeps the libraries loaded so far for good once the window and its driver are up (see
// pinLoadedLibraries).
class PinLoadedLibraries : public engine::Component {
 public:
  void onStart() override { testing_support::pinLoadedLibraries(); }
};

bool haveDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || (driver && std::string(driver) == "offscreen");
}

struct Picture {
  int width = 0, height = 0;
  std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, stbi_image_free};
  struct Rgb {
    int r, g, b;
  };
  Rgb at(int x, int y) const {  // y from the top
    const unsigned char* p = data.get() + (static_cast<size_t>(y) * width + x) * 3;
    return {p[0], p[1], p[2]};
  }
  // Mean colour of a block, y from the top.
  Rgb mean(int x0, int y0, int x1, int y1) const {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++n) {
        const Rgb c = at(x, y);
        r += c.r, g += c.g, b += c.b;
      }
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
  }
};

std::ostream& operator<<(std::ostream& o, const Picture::Rgb& c) {
  return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// A camera 2 m up looking slightly down at a red 2 m box on a green ground; a magenta panel in
// the bottom right corner and a black title at the top of the UI.
const char* kScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 2, -6], "rotation": [10, 0, 0],
   "components": [{"type": "Camera"}, {"type": "PinLoadedLibraries"}]},
  {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "intensity": 1}]},
  {"name": "Settings", "components": [{"type": "RenderSettings",
     "skyTopColor": [0.15, 0.35, 0.9], "skyHorizonColor": [0.6, 0.75, 0.95]}]},
  {"name": "Ground", "scale": [10, 1, 10],
   "components": [{"type": "MeshRenderer", "mesh": "plane", "color": [0.15, 0.7, 0.15]}]},
  {"name": "Box", "position": [0, 1, 0], "scale": [2, 2, 2],
   "components": [{"type": "MeshRenderer", "mesh": "box", "color": [0.9, 0.1, 0.1]}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Title", "components": [
       {"type": "UiRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
        "anchoredPosition": [0, -10], "sizeDelta": [420, 70]},
       {"type": "Text", "text": "Torquetown", "fontSize": 48, "color": [0, 0, 0, 1]}]},
    {"name": "Panel", "components": [
       {"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [1, 0],
        "anchoredPosition": [-20, 20], "sizeDelta": [120, 60]},
       {"type": "Image", "color": [1, 0, 1, 1], "cornerRadius": 8}]}]}
]})";

class WindowedScreenshot : public testing_support::EngineFixture {
 protected:
  WindowedScreenshot() {
    std::filesystem::create_directories(assetDir() / "fonts");
    for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
      std::filesystem::copy_file(std::filesystem::path(TT_DEFAULT_ASSET_DIR) / "fonts" / f, assetDir() / "fonts" / f);
    setUpEngine();
  }
  void setUpEngine() {
    engine::registerUiComponents(eng().types());
    engine::registerRenderComponents(eng().types());
    eng().types().add<PinLoadedLibraries>("PinLoadedLibraries");
    eng().addSystem(std::make_unique<engine::TextureLibrary>(eng(), true));
    eng().addSystem(std::make_unique<engine::UiSystem>(eng()));
  }
  // The small scene at half a second, in a 640 x 360 window on desktop OpenGL or OpenGL ES, from a
  // fresh engine each time.
  void shoot(bool gles, Picture& pic) {
    resetEngine();
    setUpEngine();
    loadSceneJson(kScene);
    app::Options options;
    options.width = 640;
    options.height = 360;
    options.gles = gles;
    const std::string file = (data_.path() / (gles ? "shot-es.png" : "shot.png")).string();
    options.screenshots = {{file, 0.5}};
    std::ostringstream out, err;
    ASSERT_EQ(app::runWindowedLoop(eng(), options, out, err), 0) << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_NE(out.str().find("screenshot " + file), std::string::npos) << out.str();
    EXPECT_EQ(logText().find("Fonts:"), std::string::npos) << logText();
    EXPECT_NE(logText().find(gles ? "Window: OpenGL ES 3" : "Window: OpenGL "), std::string::npos) << logText();
    if (!gles) {
      EXPECT_EQ(logText().find("Window: OpenGL ES"), std::string::npos) << logText();
    }
    ASSERT_NE(eng().system<engine::Renderer>(), nullptr);
    int channels = 0;
    pic.data.reset(stbi_load(file.c_str(), &pic.width, &pic.height, &channels, 3));
    ASSERT_TRUE(pic.data) << "no PNG at " << file;
    ASSERT_EQ(pic.width, 640);
    ASSERT_EQ(pic.height, 360);
  }
};

class WindowedScreenshotOn : public WindowedScreenshot, public testing::WithParamInterface<bool> {};

TEST_P(WindowedScreenshotOn, ShowsTheSkyTheGroundTheBoxAndTheUi) {
  if (!haveDisplay()) GTEST_SKIP() << "no display to open a window on";
  Picture pic;
  shoot(GetParam(), pic);
  if (HasFatalFailure()) return;
  const int w = pic.width, h = pic.height;

  // Sky at the top (beside the title), lit green ground at the bottom left.
  const auto sky = pic.mean(0, 0, 60, 8);
  EXPECT_GT(sky.b, 150) << sky;
  EXPECT_GT(sky.b, sky.r + 40) << sky;
  const auto ground = pic.mean(0, h - 10, 120, h);
  EXPECT_GT(ground.g, ground.r + 50) << ground;
  EXPECT_GT(ground.g, ground.b + 50) << ground;
  // The box fills the middle.
  const auto box = pic.mean(w / 2 - 10, h / 2 - 10, w / 2 + 10, h / 2 + 10);
  EXPECT_GT(box.r, 100) << box;
  EXPECT_GT(box.r, box.g + 60) << box;
  EXPECT_GT(box.r, box.b + 60) << box;

  // The UI where the UI system placed it (its rectangles have y up).
  auto* ui = eng().system<engine::UiSystem>();
  const engine::Rect panel = ui->screenRect(*obj("Canvas/Panel"));
  const int px = static_cast<int>(panel.x + panel.width / 2), py = h - static_cast<int>(panel.y + panel.height / 2);
  const auto magenta = pic.mean(px - 5, py - 5, px + 5, py + 5);
  EXPECT_GT(magenta.r, 230) << magenta;
  EXPECT_LT(magenta.g, 25) << magenta;
  EXPECT_GT(magenta.b, 230) << magenta;
  // Rounded corners leave the ground showing at the panel's very corner.
  const auto corner = pic.at(static_cast<int>(panel.x + panel.width) - 1, h - static_cast<int>(panel.y) - 1);
  EXPECT_LT(corner.b, 200) << corner;

  const engine::Rect title = ui->screenRect(*obj("Canvas/Title"));
  int dark = 0, total = 0;
  for (int y = h - static_cast<int>(title.y + title.height); y < h - static_cast<int>(title.y); ++y)
    for (int x = static_cast<int>(title.x); x < static_cast<int>(title.x + title.width); ++x, ++total) {
      const auto c = pic.at(x, y);
      if (c.r + c.g + c.b < 120) ++dark;
    }
  EXPECT_GT(dark, total / 50) << "the title's letters";
  EXPECT_LT(dark, total / 2) << "the title's letters";
}

INSTANTIATE_TEST_SUITE_P(Windowed, WindowedScreenshotOn, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Es" : "Desktop"; });

TEST_F(WindowedScreenshot, DesktopAndEsDrawTheSamePicture) {
  if (!haveDisplay()) GTEST_SKIP() << "no display to open a window on";
  Picture desktop, es;
  shoot(false, desktop);
  shoot(true, es);
  if (HasFatalFailure()) return;
  double sum[3] = {0, 0, 0};
  for (int y = 0; y < desktop.height; ++y)
    for (int x = 0; x < desktop.width; ++x) {
      const auto a = desktop.at(x, y), b = es.at(x, y);
      sum[0] += std::abs(a.r - b.r), sum[1] += std::abs(a.g - b.g), sum[2] += std::abs(a.b - b.b);
    }
  const double n = static_cast<double>(desktop.width) * desktop.height;
  for (double c : sum) EXPECT_LE(c / n, 2.0) << sum[0] / n << ", " << sum[1] / n << ", " << sum[2] / n;
}

TEST_F(WindowedScreenshot, ScriptsReadTheFrameCountsAndF3ShowsTheOverlay) {
  if (!haveDisplay()) GTEST_SKIP() << "no display to open a window on";
  loadSceneJson(kScene);
  const auto script = data_.path() / "stats.tts";
  std::ofstream(script) << "wait 0.2\n"
                           "expect field RenderStats.objectsDrawn = 2\n"
                           "expect field RenderStats.overlay = false\n"
                           "print RenderStats.uiDrawCalls\n"
                           "key tap f3\n"
                           "frames 2\n"
                           "expect field RenderStats.overlay = true\n"
                           "print RenderStats.uiDrawCalls\n"
                           "print RenderStats.drawCalls\n";
  app::Options options;
  options.width = 640;
  options.height = 360;
  options.script = script.string();
  std::ostringstream out, err;
  ASSERT_EQ(app::runWindowedLoop(eng(), options, out, err), 0) << err.str() << out.str();
  std::istringstream lines(out.str());
  std::vector<int> ui;
  int draws = -1;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("RenderStats.uiDrawCalls = ", 0) == 0) ui.push_back(std::stoi(line.substr(26)));
    if (line.rfind("RenderStats.drawCalls = ", 0) == 0) draws = std::stoi(line.substr(24));
  }
  ASSERT_EQ(ui.size(), 2u) << out.str();
  EXPECT_GT(ui[0], 0);
  EXPECT_GT(ui[1], ui[0]) << "the overlay draws on the GUI pass";
  // The ground and the box (two meshes, so two draws), the sky and the UI.
  EXPECT_EQ(draws, 3 + ui[1]) << out.str();
}

TEST_F(WindowedScreenshot, AScreenshotThatCannotBeWrittenEndsTheRunWithAnError) {
  if (!haveDisplay()) GTEST_SKIP() << "no display to open a window on";
  loadSceneJson(kScene);
  app::Options options;
  options.width = 640;
  options.height = 360;
  const std::string file = (data_.path() / "no-such-folder" / "shot.png").string();
  options.screenshots = {{file, 0.1}, {(data_.path() / "later.png").string(), 0.5}};
  std::ostringstream out, err;
  EXPECT_EQ(app::runWindowedLoop(eng(), options, out, err), 1);
  EXPECT_NE(err.str().find("error: the screenshot was not saved: "), std::string::npos) << err.str();
  EXPECT_NE(err.str().find(file), std::string::npos) << err.str();
}

}  // namespace
