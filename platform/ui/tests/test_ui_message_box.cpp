// Tests of the message interface: the recording form's script and
// transcript, the console form's printed texts and the backend selection.
#include "platform/ui/ui_message_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace platform::ui {
namespace {

// What a console backend printed into a temporary stream.
std::string read_all(std::FILE* f) {
  // The stream has just been written, and C requires a reposition before the same stream is read;
  // this also takes the reading back to the first byte.
  std::rewind(f);
  std::string out;
  // The int holds every byte value apart from EOF, so a 0xFF byte does not end the loop early.
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
  return out;
}

TEST(RecordingBackend, ScriptAnswersThenDefaultButton) {
  RecordingBackend r({kAnswerNo, kAnswerYes});
  EXPECT_EQ(r.message_box(3, 2, 1, "Save?", "Editor"), kAnswerNo);
  EXPECT_EQ(r.message_box(3, 2, 1, "Quit?", "Editor"), kAnswerYes);
  // With both scripted answers taken in order, the result is the default button passed as the
  // third argument, here 1.
  EXPECT_EQ(r.message_box(0, 4, 1, "Done", "Information Message"), 1);  // script used up
  // An answer pushed after the script ran out is used by the next box, ahead of that box's default
  // button 2.
  r.push_answer(kAnswerCancel);
  EXPECT_EQ(r.message_box(3, 1, 2, "Again", ""), kAnswerCancel);

  const auto boxes = r.message_boxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].buttons, 3);
  EXPECT_EQ(boxes[0].icon, 2);
  EXPECT_EQ(boxes[0].default_button, 1);
  EXPECT_EQ(boxes[0].message, "Save?");
  EXPECT_EQ(boxes[0].title, "Editor");
  EXPECT_EQ(boxes[2].title, "Information Message");
  EXPECT_EQ(boxes[3].result, kAnswerCancel);
}

TEST(RecordingBackend, WindowsKeepTheirTextAndState) {
  RecordingBackend r;
  r.set_screen_size(1600, 900);
  EXPECT_EQ(r.screen_info(kScreenHeight), 900);
  const int h = r.open_child_window("Info Window", 450);
  EXPECT_GT(h, 0);
  EXPECT_EQ(r.selected_window(), h);
  r.edit_file(h, " ", 0x80002C, 4);
  // Positions count from 1, so text length + 1 appends: the empty editor gives 1, and after the
  // five characters of "one\r\n" the next part goes in at 6.
  r.put_text_part("one\r\n", r.editor_info(kEditorTextLength) + 1);
  r.put_text_part("two\r\n", r.editor_info(kEditorTextLength) + 1);
  r.put_text_part("zero\r\n", 1);  // an insertion at the start
  r.select_window(0);
  const RecordedWindow* w = r.window(h);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title, "Info Window");
  EXPECT_EQ(w->size, 450);
  EXPECT_TRUE(w->editor);
  EXPECT_EQ(w->editor_options, 0x80002C);
  EXPECT_EQ(w->text, "zero\r\none\r\ntwo\r\n");
  // Closing only marks the record as not open: it can still be looked up by its handle, and a
  // later window gets a different handle even with the same title and size.
  r.close_child_window(h);
  EXPECT_FALSE(r.window(h)->open);
  EXPECT_EQ(r.window(h + 1), nullptr);
  const int h2 = r.open_child_window("Info Window", 450);
  EXPECT_NE(h2, h);
  EXPECT_EQ(r.windows_opened(), 2);

  const auto& t = r.transcript();
  ASSERT_GE(t.size(), 5u);
  EXPECT_EQ(t[0].kind, CallKind::ScreenInfo);
  EXPECT_EQ(t[1].kind, CallKind::OpenChild);
  EXPECT_EQ(t[1].item, 450);
  EXPECT_EQ(t[2].kind, CallKind::EditFile);
  EXPECT_EQ(t[2].further_options, 4);
  // The length query is an argument of put_text_part, so it is recorded before the insertion it
  // serves.
  EXPECT_EQ(t[3].kind, CallKind::EditorInfo);
  EXPECT_EQ(t[4].kind, CallKind::PutText);
  EXPECT_EQ(t[4].message, "one\r\n");
  EXPECT_EQ(t[4].item, 1);
}

TEST(ConsoleBackend, PrintsTheTexts) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ConsoleBackend c(f);
  EXPECT_EQ(c.message_box(0, 3, 1, "File not found", "Warning Message"), 1);
  // A title of blanks only is left out together with its colon.
  EXPECT_EQ(c.message_box(3, 1, 1, "Bare message", "   "), 1);
  const int h = c.open_child_window("Info Window", 540);
  c.put_text_part("first line\r\n", c.editor_info(kEditorTextLength) + 1);
  // The length counts the carriage return and line feed, 10 + 2, though the printed lines end in a
  // line feed alone.
  EXPECT_EQ(c.editor_info(kEditorTextLength), 12);
  c.put_text_part("second line\r\n", c.editor_info(kEditorTextLength) + 1);
  c.select_window(0);
  c.close_child_window(h);
  EXPECT_EQ(read_all(f), "Warning Message: File not found\nBare message\nfirst line\nsecond line\n");
  std::fclose(f);
}

TEST(BackendSelection, SetterReturnsThePrevious) {
  MessageBackend& original = message_backend();
  EXPECT_NE(dynamic_cast<ConsoleBackend*>(&original), nullptr);  // console by default
  RecordingBackend r;
  {
    ScopedMessageBackend scope(r);
    EXPECT_EQ(&message_backend(), &r);
    message_backend().message_box(0, 4, 1, "through the interface", "t");
    RecordingBackend inner;
    MessageBackend& prev = set_message_backend(inner);
    EXPECT_EQ(&prev, &r);
    // The scope's backend is put back before inner is destroyed, so the selection never refers to
    // a dead object; the scope's end then brings back the original.
    set_message_backend(prev);
  }
  EXPECT_EQ(&message_backend(), &original);
  ASSERT_EQ(r.message_boxes().size(), 1u);
  EXPECT_EQ(r.message_boxes()[0].message, "through the interface");
}

}  // namespace
}  // namespace platform::ui
