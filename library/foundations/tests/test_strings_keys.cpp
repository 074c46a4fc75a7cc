// File lines in memory, keyword look-up over them and edit-format widths.
#include "foundations/strings_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundations/strings_text.h"
#include "foundations/tests/test_strings_support.h"
#include "foundations/textio_fixed_text.h"
#include "foundations/textio_units.h"

namespace tavelox::strings {
namespace {

std::string message() { return std::string(Strings_Error_Text.trimmed()); }

// A file of ten lines whose sixth closes the data, written afresh per test.
class FileLines : public ::testing::Test {
 protected:
  void SetUp() override {
    Clear_Error_Strings();
    dir_ = std::filesystem::temp_directory_path() /
           ("strtext_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "ten.dat").string();
    std::ofstream out(path_);
    for (int i = 1; i <= 10; ++i) {
      if (i == 6)
        out << "  end of data\n";
      else
        out << "line " << i << " of the file\r\n";  // CR LF as files written on Windows
    }
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    Clear_Error_Strings();
  }
  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(FileLines, CountLines) {
  EXPECT_EQ(Count_File_Lines(path_), 10);
  EXPECT_EQ(Count_File_Lines(path_, "END"), 5);
  EXPECT_EQ(Count_File_Lines(path_, "end of data and more"), 10);
  EXPECT_EQ(Count_File_Lines(path_, "   "), 0);  // a blank stop text matches at once
  int count = -1;
  Count_File_Lines(path_ + "  ", count, "line 2");  // trailing blanks of the name do not count
  EXPECT_EQ(count, 1);
  // A missing file: 0, and the error state as it was.
  set_error(Strings_Error, Strings_Error_Text, "earlier");
  EXPECT_EQ(Count_File_Lines((dir_ / "missing.dat").string()), 0);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(message(), "earlier");
  // No unit left is no crash.
  std::vector<int> opened;
  for (int u = textio::kMinUnit; u <= textio::kMaxUnit; ++u)
    if (!textio::unit_is_open(u) && textio::open_unit_text(u, "") == 0) opened.push_back(u);
  EXPECT_EQ(Count_File_Lines(path_), 0);
  for (int u : opened) textio::close_unit(u);
  EXPECT_FALSE(textio::unit_is_open(1));
}

TEST_F(FileLines, ReadLines) {
  std::vector<std::string> lines(10, std::string(12, '#'));
  Read_File_Lines(path_, 10, lines);
  EXPECT_FALSE(Strings_Error) << message();
  EXPECT_EQ(lines[0], "line 1 of th");
  EXPECT_EQ(lines[5], "  end of dat");
  EXPECT_EQ(lines[9], "line 10 of t");
  EXPECT_FALSE(textio::unit_is_open(1));

  std::vector<std::string> few(2, std::string(4, '#'));
  Read_File_Lines(path_, 2, few);
  EXPECT_EQ(few[1], "line");
  Read_File_Lines(path_, 0, few);
  EXPECT_FALSE(Strings_Error);
}

TEST_F(FileLines, ReadLinesFailures) {
  std::vector<std::string> lines(3, std::string(8, '#'));
  Read_File_Lines("abc.dat", 3, lines);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(Strings_Error_Text.view(), textio::padded("The fileabc.dat does not exist ", 150));
  EXPECT_EQ(lines[0], "########");  // untouched

  // More lines asked for than the array holds: only what fits, and an error.
  Read_File_Lines(path_, 5, lines);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(lines[2], "line 3 o");

  // More lines than the file has: the rest is blank, and an error.
  std::vector<std::string> many(12, std::string(6, '#'));
  Read_File_Lines(path_, 12, many);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(many[9], "line 1");
  EXPECT_EQ(many[10], "      ");
  EXPECT_EQ(many[11], "      ");
}

class KeyLookUp : public ::testing::Test {
 protected:
  void SetUp() override { Clear_Error_Strings(); }
  void TearDown() override { Clear_Error_Strings(); }
  std::vector<std::string> lines_ = {
      "! cell 1 2 3",
      "  Cell 4.5 6.7 8.9",
      "CELL 1 1 1",
      "# cell 7 7 7",
      "cellx=4.0 5.0",
      "SPGR P 21/c",
      "matom Fe1 0.1",
      "CELL 5.4310(2) 5.4310(2) 5.4310(2) 90 90 90",
      "CELL",
      "",
  };
};

TEST_F(KeyLookUp, FindText) {
  std::string rest(20, '#');
  int pos = 1;
  Find_Key_Text(lines_, pos, 10, "cell", rest);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(textio::trim_right(rest), "4.5 6.7 8.9");
  pos = 3;
  Find_Key_Text(lines_, pos, 10, "cell", rest);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(textio::trim_right(rest), "1 1 1");
  // Without a comment character '#' is an ordinary line...
  pos = 4;
  Find_Key_Text(lines_, pos, 4, "cell", rest);
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(textio::trim_right(rest), "7 7 7");
  // ...with one, it is a comment.
  pos = 4;
  Find_Key_Text(lines_, pos, 5, "cell", rest, '#');
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(textio::trim_right(rest), "5.0");  // the whole word 'cellx=4.0' goes
  // Inside a longer word.
  pos = 1;
  Find_Key_Text(lines_, pos, 100, "atom", rest);
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(textio::trim_right(rest), "Fe1 0.1");  // own letter case
  // Not found: pos stays, rest blank; last may be the same line as pos.
  pos = 6;
  Find_Key_Text(lines_, pos, pos, "cell", rest);
  EXPECT_EQ(pos, 6);
  EXPECT_TRUE(textio::is_blank(rest));
  pos = 1;
  Find_Key_Text(lines_, pos, 10, "trans", rest);
  EXPECT_EQ(pos, 1);
  // A trailing blank of the key must be matched.
  pos = 5;
  Find_Key_Text(lines_, pos, 5, "cell ", rest);
  EXPECT_EQ(pos, 5);
  EXPECT_FALSE(Strings_Error);
}

TEST_F(KeyLookUp, FindTextNumbers) {
  std::string rest(30, ' ');
  std::vector<float> v(4, 9.0f);
  std::vector<int> iv(4, 9);
  int count = -1;
  int pos = 1;
  Find_Key_Text_Numbers(lines_, pos, 10, "cell", rest, v, iv, count);
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(count, 3);
  EXPECT_FLOAT_EQ(v[2], 8.9f);
  EXPECT_EQ(iv[2], 8);
  EXPECT_EQ(v[3], 0.0f);
  // A rest that is not numbers: zeros, and GETNUM's error; pos has moved.
  pos = 1;
  Find_Key_Text_Numbers(lines_, pos, 6, "spgr", rest, v, iv, count);
  EXPECT_EQ(pos, 6);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_TRUE(Strings_Error);
}

TEST_F(KeyLookUp, FindNumbers) {
  std::vector<float> v(6, 9.0f);
  std::vector<int> iv(6, 9);
  int count = -1;
  int pos = 3;
  std::string rest(10, '#');
  Find_Key_Numbers(lines_, pos, 3, "cell", v, iv, count, ' ', &rest);
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(rest, "1 1 1     ");

  pos = 1;
  Find_Key_Numbers(lines_, pos, 6, "spgr", v, iv, count);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(pos, 1);

  // More numbers than the arrays hold: bounded, reported, pos unchanged.
  std::vector<float> v2(2, 9.0f);
  std::vector<int> iv2(2, 9);
  pos = 2;
  Find_Key_Numbers(lines_, pos, 2, "cell", v2, iv2, count);
  EXPECT_TRUE(Strings_Error);
  EXPECT_LE(count, 2);
  EXPECT_EQ(pos, 2);

  // Not found: zeros, and the error state untouched.
  Clear_Error_Strings();
  pos = 1;
  Find_Key_Numbers(lines_, pos, 10, "trans", v, iv, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_FALSE(Strings_Error);
}

TEST_F(KeyLookUp, FindNumbersWithDeviations) {
  std::vector<float> v(8, 9.0f);
  std::vector<float> s(8, 9.0f);
  int count = -1;
  int pos = 8;
  Find_Key_Numbers_Std(lines_, pos, 8, "cell", v, s, count);
  EXPECT_FALSE(Strings_Error) << message();
  EXPECT_EQ(pos, 8);
  ASSERT_EQ(count, 6);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(v[i], 5.431f);
    EXPECT_FLOAT_EQ(s[i], 0.0002f);
    EXPECT_FLOAT_EQ(v[i + 3], 90.0f);
    EXPECT_EQ(s[i + 3], 0.0f);
  }
  EXPECT_EQ(v[6], 0.0f);
  pos = 9;
  Find_Key_Numbers_Std(lines_, pos, 10, "cell", v, s, count);
  EXPECT_TRUE(Strings_Error);
  EXPECT_EQ(message(), "Blank line");
  EXPECT_EQ(pos, 9);
  EXPECT_EQ(count, 0);
}

TEST(NumColFromNumFmt, Widths) {
  struct C {
    const char* format;
    int columns;
  };
  const C cases[] = {
      {"(3F10.4,2X,I5)", 37}, {"(f8.3, 1x, i4)", 13}, {"  (2I5,3X)", 13}, {"(E12.4,G10.3)", 22},
      {"(.5,I3)", 3},  // '.5' adds nothing
      {"(I4,X)", 4},   // a bare X has no count to read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Clear_Error_Strings();
    EXPECT_EQ(NumCol_from_NumFmt(c.format), c.columns);
    EXPECT_FALSE(Strings_Error);
  }
}

TEST(NumColFromNumFmt, Illegal) {
  const char* cases[] = {"(A10)", "(I5,A2)", "(I5,)", "()", "", "(2000000000F2000000000)", "(F0.3)"};
  for (const char* f : cases) {
    SCOPED_TRACE(f);
    Clear_Error_Strings();
    int columns = -1;
    NumCol_from_NumFmt(f, columns);
    EXPECT_EQ(columns, 0);
    EXPECT_TRUE(Strings_Error);
    EXPECT_EQ(message(), "Illegal format string passed to subroutine:  NumCol_from_NumFmt");
  }
  // The state is not cleared by a good format.
  EXPECT_EQ(NumCol_from_NumFmt("(I5)"), 5);
  EXPECT_TRUE(Strings_Error);
  Clear_Error_Strings();
}

}  // namespace
}  // namespace tavelox::strings
