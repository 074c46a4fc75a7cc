// The kit's hard-copy session: a device, a file name, IGrHardCopy(" ")
// ... IGrHardCopy("S") around the program's redraw. The page gets the
// drawing and the window's picture is left as it was; each device writes
// its kind; DXF, CGM and metafiles are refused; a blank name gives the
// programs' "Incorrect Filename"; the printer device hands the PostScript
// file to the spooler, and IGrHardCopyTextFile a text file; IGrSaveImage
// writes by extension and refuses ".bmp".
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/gfx_hardcopy.h"
#include "platform/gfx/gfx_kit.h"
#include "platform/os/os_process.h"
#include "test_gfx_support.h"

namespace platform::gfx {
namespace {

namespace fs = std::filesystem;

class KitHardCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gfx_kit_hardcopy_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    picture_ = WBitmapCreate(90, 60);
    ASSERT_TRUE(IGrSelect(kTargetPicture, picture_));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // The program's redraw, through the kit's routines.
  static void redraw() {
    IGrUnits(0, 0, 10, 10);
    IGrColourN(kBlue);
    IGrFillPattern(FillStyle::Solid);
    IGrRectangle(1, 1, 4, 6);
    IGrFillPattern(FillStyle::Outline);
    IGrColourN(kRed);
    IGrMoveTo(0, 10);
    IGrLineTo(10, 0);
    IGrCharSize(0.08f, 0.12f);
    IGrColourN(kBlack);
    IGrCharOut(5, 8, "Plot", Align::Centre);
  }
  static Raster redrawn(int w, int h) {
    return render_picture(w, h, [](Canvas& c) {
      c.set_units({0, 0, 10, 10});
      c.set_colour(kBlue);
      c.set_fill(FillStyle::Solid);
      c.rectangle(1, 1, 4, 6);
      c.set_fill(FillStyle::Outline);
      c.set_colour(kRed);
      c.line(0, 10, 10, 0);
      c.set_char_size(0.08f, 0.12f);
      c.set_colour(kBlack);
      c.text(5, 8, "Plot", Align::Centre);
    });
  }
  static std::string head(const std::string& file, std::size_t n) {
    std::ifstream in(file, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    s.resize(static_cast<std::size_t>(in.gcount()));
    return s;
  }

  fs::path dir_;
  int picture_ = 0;
};

TEST_F(KitHardCopy, EachDeviceWritesItsKindAndThePictureIsLeftAlone) {
  struct Device {
    const char* name;
    int device;
    const char* file;
    std::string magic;
  };
  const Device devices[] = {{"PostScript", kHardCopyPostScript, "plot.ps", "%!PS-Adobe-3.0"},
                            {"SVG", kHardCopySvg, "plot.svg", "<?xml"},
                            {"PNG", kHardCopyBitmap, "plot.png", "\x89PNG"}};
  for (const Device& d : devices) {
    SCOPED_TRACE(d.name);
    ASSERT_TRUE(IGrHardCopySelect(d.device));
    IGrHardCopyFileName(path(d.file));
    ASSERT_TRUE(IGrHardCopy(" "));
    EXPECT_TRUE(hard_copy_active());
    redraw();
    EXPECT_TRUE(*picture_raster(picture_) == Raster(90, 60)) << "the session drew on the picture";
    ASSERT_TRUE(IGrHardCopy("S")) << last_hard_copy().message;
    EXPECT_FALSE(hard_copy_active());
    EXPECT_EQ(last_hard_copy().file, path(d.file));
    EXPECT_EQ(head(path(d.file), d.magic.size()), d.magic);
  }
  // The PNG page is the redraw on white paper.
  const std::optional<Raster> png = read_png(path("plot.png"));
  ASSERT_TRUE(png);
  EXPECT_TRUE(*png == redrawn(90, 60));
  // After the session, drawing reaches the picture again.
  redraw();
  EXPECT_TRUE(*picture_raster(picture_) == redrawn(90, 60));
  // An end with no session started does nothing.
  EXPECT_FALSE(IGrHardCopy("S"));
}

TEST_F(KitHardCopy, DevicesThatNoReaderHereCanCheckAreRefused) {
  ASSERT_TRUE(IGrHardCopySelect(kHardCopySvg));
  for (int device : {kHardCopyDxf, kHardCopyCgm, kHardCopyMetafile, 0, 7}) {
    SCOPED_TRACE(device);
    EXPECT_FALSE(IGrHardCopySelect(device));
    EXPECT_EQ(hard_copy_device(), kHardCopySvg);
    EXPECT_NE(last_hard_copy().message.find("PostScript, SVG or PNG only"), std::string::npos);
  }
}

TEST_F(KitHardCopy, ABlankFileNameIsAnIncorrectFilename) {
  IGrHardCopyFileName("   ");
  EXPECT_FALSE(IGrHardCopy(" "));
  EXPECT_FALSE(hard_copy_active());
  EXPECT_EQ(last_hard_copy().message, "Incorrect Filename");
  // The file name given to IGrHardCopy itself is taken.
  EXPECT_TRUE(IGrHardCopy(path("given.ps")));
  redraw();
  EXPECT_TRUE(IGrHardCopy("S"));
  EXPECT_TRUE(fs::exists(path("given.ps")));
  EXPECT_EQ(hard_copy_file_name(), path("given.ps"));
}

TEST_F(KitHardCopy, ThePrinterHandsThePostScriptFileToTheSpooler) {
  os::RecordingRunner runner;
  os::ScopedProcessRunner use(runner);
  ASSERT_TRUE(IGrHardCopySelect(kHardCopyPrinter));
  IGrHardCopyFileName(path("print.ps"));
  // None configured: the message, nothing started, the file kept.
  ASSERT_TRUE(IGrHardCopy(" "));
  redraw();
  EXPECT_FALSE(IGrHardCopy("S"));
  EXPECT_EQ(last_hard_copy().message,
            "No print spooler is set in the settings; the picture is kept as PostScript in " + path("print.ps"));
  EXPECT_TRUE(runner.started().empty());
  set_print_spooler("lp -d plotter");
  ASSERT_TRUE(IGrHardCopy(" "));
  redraw();
  EXPECT_TRUE(IGrHardCopy("S")) << last_hard_copy().message;
  ASSERT_EQ(runner.started().size(), 1u);
  EXPECT_EQ(runner.started()[0].argv, (std::vector<std::string>{"lp", "-d", "plotter", path("print.ps")}));
  EXPECT_NE(head(path("print.ps"), 200).find("%%BoundingBox: 0 0 595 842"), std::string::npos);
}

TEST_F(KitHardCopy, ATextFileGoesToTheSpoolerAsOneArgument) {
  os::RecordingRunner runner;
  os::ScopedProcessRunner use(runner);
  const std::string text = path("job one.vmf");
  std::ofstream(text) << "TITLE job one\r\n";
  EXPECT_FALSE(IGrHardCopyTextFile(text));
  EXPECT_EQ(last_hard_copy().message, "No print spooler is set in the settings; " + text + " is not printed");
  set_print_spooler("lpr -o \"page-left=36\"");
  EXPECT_FALSE(IGrHardCopyTextFile(path("missing.vmf")));
  EXPECT_EQ(last_hard_copy().message, "Cannot print " + path("missing.vmf") + ": the file cannot be read");
  EXPECT_TRUE(runner.started().empty());
  EXPECT_TRUE(IGrHardCopyTextFile(text)) << last_hard_copy().message;
  ASSERT_EQ(runner.started().size(), 1u);
  EXPECT_EQ(runner.started()[0].argv, (std::vector<std::string>{"lpr", "-o", "page-left=36", text}));
  runner.push_exit_status(1);
  EXPECT_FALSE(IGrHardCopyTextFile(text));
  EXPECT_EQ(last_hard_copy().message, "The print spooler lpr failed (exit status 1)");
}

TEST_F(KitHardCopy, SaveImageWritesByExtensionAndRefusesBitmaps) {
  redraw();
  EXPECT_TRUE(IGrSaveImage(path("view.png"))) << last_hard_copy().message;
  const std::optional<Raster> png = read_png(path("view.png"));
  ASSERT_TRUE(png);
  EXPECT_TRUE(*png == *picture_raster(picture_));
  EXPECT_TRUE(IGrSaveImage(path("view.svg")));
  EXPECT_TRUE(IGrSaveImage(path("view.eps")));
  for (const char* refused : {"view.bmp", "view.pcx", "view.dxf", "view"}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(IGrSaveImage(path(refused)));
    EXPECT_NE(last_hard_copy().message.find("PostScript, SVG or PNG only"), std::string::npos);
    EXPECT_FALSE(fs::exists(path(refused)));
  }
}

TEST_F(KitHardCopy, SaveImageRefusalNamesTheFileNamesOwnExtension) {
  struct Case {
    const char* file;
    const char* named;  // what the message calls not offered; nullptr: the whole path
  };
  // A point of a folder ("in.d", "out.png") is no extension of the file in it.
  const Case cases[] = {
      {"in.d/view", nullptr},
      {"out.png/view", nullptr},
      {"in.d/view.bmp", ".bmp"},
      {"plain/view", nullptr},
      {"plain/view.bmp", ".bmp"},
  };
  redraw();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = path(c.file);
    fs::create_directories(fs::path(file).parent_path());
    EXPECT_FALSE(IGrSaveImage(file));
    const std::string named = c.named == nullptr ? file : std::string(c.named);
    EXPECT_EQ(last_hard_copy().message,
              "Pictures are written as PostScript, SVG or PNG only; \"" + named + "\" is not offered");
    EXPECT_FALSE(fs::exists(file));
  }
}

TEST_F(KitHardCopy, DestroyingThePictureDuringASessionIsSafe) {
  IGrHardCopyFileName(path("p.ps"));
  ASSERT_TRUE(IGrHardCopy(" "));
  WBitmapDestroy(picture_);
  redraw();
  EXPECT_TRUE(IGrHardCopy("S"));
  redraw();  // no target: nothing drawn, no crash
  EXPECT_TRUE(fs::exists(path("p.ps")));
}

}  // namespace
}  // namespace platform::gfx
