// The constraint relations dialog 129 driven headless over a shipped job
// given shared parameters of the four kinds (pattern, atom, phase and
// propagation-vector parameters, the vectors of a +-k phase): the trees
// against a transcript checked by hand, the codeword table of numpy's
// single-precision arithmetic, the factor check, Add, Modify, Delete, the
// 50-member bound, OK with Save and reload, and Cancel giving the control
// file back byte for byte.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "editor/dialogs/constraints/constraints_dialogs.h"
#include "editor/dialogs/dialogs.h"
#include "editor/tests/test_editor_support.h"
#include "refine/codes/codes.h"
#include "refine/codes/codes_areas.h"
#include "refine/names/names.h"

namespace editor::dialogs::test {
namespace {

namespace job = refine::job;
namespace codes = refine::codes;
namespace ui = platform::ui;

constexpr int kProbe = 8585;
constexpr int kGlobalPage = 279, kProfilePage = 284;

std::string data_path(const std::string& name) { return std::string(TAVELOX_TEST_DATA) + "/" + name; }

std::string bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Constraints_Test : public editor::test::Editor_Test {
 protected:
  void SetUp() override {
    Editor_Test::SetUp();
    Reset_Editor_Dialogs();
    Reset_Constraint_Dialogs();
    Register_Constraint_Dialogs();
    copy_example("two_phases");
    open_editor();
    load("two_phases");
    ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
    share_parameters();
    save("shared.vmf");
    load("shared");
    ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
  }
  void TearDown() override {
    Reset_Constraint_Dialogs();
    Reset_Editor_Dialogs();
    Editor_Test::TearDown();
  }
  // Numbers shared within and across the kinds: the zero point (11) with
  // the cosine shift (12 = number 1, factor 2); the Biso of Ce (51) with
  // that of O (50.5); U (81) with V of phase 1 (80.5 = number 8, factor
  // 0.5); the scale of phase 1 (71) alone until Add; and a +-k vector of
  // phase 2 whose kx shares number 13 with the z of its O (130.5) and whose
  // kz shares number 14 with that O's Biso (-142.5: factor -2.5).
  static void share_parameters() {
    job::Global_Slot(1, 2).Code = 12.0f;
    job::Atom(2).C[3] = 50.5f;
    job::Phase_Slot(1, 1, job_slot_v()).Code = 80.5f;
    job::Phase_Control& pc = job::Phase(2);
    pc.Nvk = 1;
    pc.Nvk_Negative = 'Y';
    pc.Minus_K_Added = false;
    auto& k = codes::Vector(2, 1).K;
    k[0].Value = 0.5f;
    k[0].Code = 130.5f;
    k[2].Value = 0.25f;
    k[2].Code = -142.5f;
  }
  static int job_slot_v() {
    // The slot that carries V of the phase (U's next slot): found by U's code.
    for (int s = 1; s <= job::kPhaseSlots; ++s)
      if (job::Phase_Slot(1, 1, s).Code == 81.0f) return s + 1;
    return 1;
  }
  void save(const std::string& path) {
    std::string text;
    ASSERT_TRUE(Write_Job_File(path, text)) << text;
  }
  void probe(std::function<void()> f) {
    probes_.push_back(std::move(f));
    backend_.push_event(ui::Message::expose(kProbe));
  }
  void press(int dialog, int button) { backend_.push_event(ui::Message::push_button(dialog, button)); }
  void select(int widget, int item) { backend_.push_edit({widget, 0, 0, item}); }
  void factor(std::string text) {
    probe([text] {
      ui::Dialog* d = ui::modeless_dialog(kParameterDialog);
      ASSERT_NE(d, nullptr);
      d->put_string(kFactorField, text);
    });
  }
  void run() {
    std::size_t next = 0;
    Dialog_Message_Observer() = [this, next](int, const ui::Message& m) mutable {
      if (m.type == ui::MessageType::Expose && m.window == kProbe && next < probes_.size()) probes_[next++]();
    };
    Constraints_Dialog();
  }
  static int item_of(int page, std::string_view name) {
    const std::optional<int> i = Constraint_Page_Index(page);
    const ui::Widget* w = ui::find_widget(kConstraintPages[static_cast<std::size_t>(*i)].tree);
    if (w == nullptr) return 0;
    for (const ui::TreeItem& t : w->tree)
      if (Constraint_Label_Name(t.text) == name) return t.id;
    return 0;
  }
  static int list_item(int kind, std::string_view name) {
    Refined_Name_Lists_Type& l = Refined_Name_Lists();
    const std::array<Refined_Name_List*, 4> lists = {&l.Global, &l.Atoms, &l.Phases, &l.Vectors};
    const Refined_Name_List* r = lists[static_cast<std::size_t>(kind)];
    if (!r->Names) return 0;
    for (std::size_t i = 0; i < r->Names->size(); ++i)
      if ((*r->Names)[i].substr(0, (*r->Names)[i].find_last_not_of(' ') + 1) == name) return static_cast<int>(i) + 1;
    return 0;
  }
  bool transcript_has_text(const std::string& text) const { return !transcript_with(text).empty(); }
  // The name of the slot of phase k in pattern 1 that carries code.
  static std::string phase_slot_name(int k, float code) {
    for (int s = 1; s <= job::kPhaseSlots; ++s)
      if (job::Phase_Slot(k, 1, s).Code == code) {
        std::string n(20, ' ');
        refine::names::Phase_Parameter_Names(k, s, 1, n);
        return n.substr(0, n.find_last_not_of(' ') + 1);
      }
    return {};
  }
  // Every codeword of the job 0.
  static void Make_Job_Fixed() {
    for (int p = 1; p <= job::Job().Sizes.NPATT; ++p) {
      for (int s = 1; s <= job::kGlobalPatternSlots; ++s) job::Global_Slot(p, s).Code = 0.0f;
      for (int k = 1; k <= job::Job().Control.Nph; ++k)
        for (int s = 1; s <= job::kPhaseSlots; ++s) job::Phase_Slot(k, p, s).Code = 0.0f;
    }
    for (auto& a : job::Job().Phase_Areas.Atom_Data) a.C.fill(0.0f);
    for (int k = 1; k <= job::Job().Control.Nph; ++k)
      for (auto& v : codes::Phase_Areas(k).Vectors)
        for (auto& c : v.K) c.Code = 0.0f;
  }
  std::vector<std::function<void()>> probes_;
};

// The four trees as the dialog opens on the shared job: a transcript
// checked by hand (heads "Factor:" from column 30, members from 28).
TEST_F(Constraints_Test, TreesEqualGoldenTranscript) {
  std::vector<std::string> lines;
  probe([&] {
    for (const Constraint_Page& p : kConstraintPages) {
      lines.push_back("[" + std::string(p.caption) + "]");
      for (const std::string& l : Constraint_Tree_Lines(p.page)) lines.push_back(l);
    }
  });
  press(kConstraintsDialog, ui::kButtonCancel);
  run();
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  if (const char* out = std::getenv("TAVELOX_WRITE_GOLDEN")) std::ofstream(out) << text;
  EXPECT_EQ(text, bytes(data_path("shared_trees.txt")));
  for (const std::string& l : lines) {
    if (l.empty() || l[0] == '[') continue;
    const bool member = l.rfind("    ", 0) == 0;
    const std::string label = member ? l.substr(4) : l;
    EXPECT_EQ(label.find("Factor:"), member ? 27u : 29u) << l;
  }
}

TEST(Constraint_Codewords, NumpyFloat32TableRoundTrips) {
  std::ifstream in(data_path("codewords.txt"));
  ASSERT_TRUE(in) << data_path("codewords.txt");
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    int n = 0, split_n = 0;
    std::string m_text, code_text, split_m_text;
    s >> n >> m_text >> code_text >> split_n >> split_m_text;
    const float m = std::strtof(m_text.c_str(), nullptr);
    const float code = std::strtof(code_text.c_str(), nullptr);
    const float split_m = std::strtof(split_m_text.c_str(), nullptr);
    SCOPED_TRACE(line);
    EXPECT_EQ(Make_Codeword(n, m), code);
    int got_n = 0;
    float got_m = 0.0f;
    Split_Codeword(code, got_n, got_m);
    EXPECT_EQ(got_n, split_n);
    EXPECT_EQ(got_m, split_m);
    ++rows;
  }
  EXPECT_GT(rows, 0);
}

TEST(Constraint_Factor, MagnitudeBelowNineAndAHalf) {
  struct Case {
    const char* text;
    bool accepted;
    float value;
  };
  const std::vector<Case> cases = {{"-2.5", true, -2.5f}, {" 9.4 ", true, 9.4f}, {"0.5", true, 0.5f},
                                   {"12", false, 0}, {"9.5", false, 0}, {"-79.6", false, 0},
                                   {"", false, 0}, {"1.0x", false, 0}, {"nan", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string message;
    const std::optional<float> f = Read_Constraint_Factor(c.text, message);
    EXPECT_EQ(f.has_value(), c.accepted);
    if (f) {
      EXPECT_EQ(*f, c.value);
    } else {
      EXPECT_EQ(message.rfind("Factor", 0), 0u) << message;
    }
  }
}

// Heads and members of any number of relations get items of their own.
TEST(Constraint_Items, NoCollisionBeyondAThousandRelations) {
  std::set<int> seen;
  for (int r = 1; r <= 3000; ++r)
    for (int k = 0; k <= kMaxRelationMembers; ++k) {
      const int item = Relation_Item(r, k);
      ASSERT_TRUE(seen.insert(item).second) << r << " " << k;
      const Relation_Item_Address a = Relation_Item_Of(item);
      ASSERT_EQ(a.relation, r);
      ASSERT_EQ(a.member, k);
    }
}

TEST(Constraint_Labels, FactorColumnsAndReadBack) {
  const std::string head = Constraint_Label("Zero_pat1", 1.0f, true);
  const std::string member = Constraint_Label("SyCos_pat1", 2.0f, false);
  EXPECT_EQ(head, "Zero_pat1                    Factor:      1.0000");
  EXPECT_EQ(member, "SyCos_pat1                 Factor:      2.0000");
  EXPECT_EQ(Constraint_Label_Name(member), "SyCos_pat1");
  EXPECT_EQ(Constraint_Label_Factor(member), 2.0f);
}

// Add with factor -2.5 to a relation whose head has number 7 gives -72.5;
// factor 12 is refused with a message and the dialog stays open.
TEST_F(Constraints_Test, AddRefusesTwelveThenGivesMinusSeventyTwoAndAHalf) {
  // Scale of phase 2 (151) joins number 7 (scale of phase 1) at factor 0.5.
  int scale2 = 0;
  for (int s = 1; s <= job::kPhaseSlots; ++s)
    if (job::Phase_Slot(2, 1, s).Code == 151.0f) scale2 = s;
  ASSERT_GT(scale2, 0);
  job::Phase_Slot(2, 1, scale2).Code = 70.5f;
  float* target = nullptr;
  const std::string head = phase_slot_name(1, 71.0f);
  const std::string w1 = phase_slot_name(1, 101.0f);
  ASSERT_FALSE(w1.empty());
  probe([&] {
    ui::WTreeSelect(1447, item_of(kProfilePage, head));
    ui::WTabsSelect(kConstraintTabs, 3);
  });
  press(kConstraintsDialog, kAddConstraintButton);
  probe([&] {
    const int item = list_item(2, w1);
    ASSERT_GT(item, 0);
    ui::WListSelect(kParameterList, item);
    target = Parameter_Codeword(w1);
  });
  factor("12");
  press(kParameterDialog, ui::kButtonOk);
  factor("-2.5");
  press(kParameterDialog, ui::kButtonOk);
  std::vector<std::string> tree;
  probe([&] { tree = Constraint_Tree_Lines(kProfilePage); });
  press(kConstraintsDialog, ui::kButtonOk);
  run();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(*target, -72.5f);
  EXPECT_TRUE(transcript_has_text("Factor: its magnitude must be below 9.5"));
  bool listed = false;
  for (const std::string& l : tree) listed = listed || l.find(w1) != std::string::npos;
  EXPECT_TRUE(listed);
}

// Deleting the only member removes the relation; the member's codeword
// becomes 1.0 and the head keeps its own.
TEST_F(Constraints_Test, DeleteOnlyMemberRemovesRelation) {
  std::vector<std::string> before, after;
  probe([&] {
    before = Constraint_Tree_Lines(kGlobalPage);
    ui::WTabsSelect(kConstraintTabs, 1);
    ui::WTreeSelect(1446, item_of(kGlobalPage, "SyCos_pat1"));
  });
  press(kConstraintsDialog, kDeleteConstraintButton);
  float deleted = 0.0f, head = 0.0f;
  probe([&] {
    after = Constraint_Tree_Lines(kGlobalPage);
    deleted = job::Global_Slot(1, 2).Code;
    head = job::Global_Slot(1, 1).Code;
  });
  press(kConstraintsDialog, ui::kButtonOk);
  run();
  EXPECT_EQ(before.size(), 2u);
  EXPECT_TRUE(after.empty());
  EXPECT_EQ(deleted, 1.0f);
  EXPECT_EQ(head, 11.0f);
  // The renumbering on OK gives the freed parameter a number of its own.
  EXPECT_EQ(job::Global_Slot(1, 1).Code, 11.0f);
  EXPECT_NE(codes::Decode_Code(job::Global_Slot(1, 2).Code).Number, 1);
}

// Modify on a member: the parameter dialog shows its factor with the list
// greyed (only the factor changes); OK rewrites the member's label from
// column 28 and its codeword with the relation's number. Modify without a
// selection opens nothing.
TEST_F(Constraints_Test, ModifyChangesOnlyTheFactorOfTheSelectedMember) {
  std::string shown;
  std::optional<bool> list_enabled;
  std::vector<std::string> tree;
  probe([&] {
    ui::WTabsSelect(kConstraintTabs, 1);
    ui::WTreeSelect(1446, 0);
  });
  press(kConstraintsDialog, kModifyConstraintButton);
  bool opened_without_selection = true;
  probe([&] {
    opened_without_selection = ui::modeless_dialog(kParameterDialog) != nullptr;
    ui::WTreeSelect(1446, item_of(kGlobalPage, "SyCos_pat1"));
  });
  press(kConstraintsDialog, kModifyConstraintButton);
  probe([&] {
    const ui::Dialog* d = ui::modeless_dialog(kParameterDialog);
    ASSERT_NE(d, nullptr);
    shown = d->get_string(kFactorField).value_or("");
    if (const ui::Widget* w = ui::find_widget(kParameterList)) list_enabled = w->enabled;
  });
  factor("-1.5");
  press(kParameterDialog, ui::kButtonOk);
  float changed = 0.0f;
  probe([&] {
    tree = Constraint_Tree_Lines(kGlobalPage);
    changed = job::Global_Slot(1, 2).Code;
  });
  press(kConstraintsDialog, ui::kButtonOk);
  run();
  EXPECT_FALSE(opened_without_selection);
  EXPECT_EQ(std::stof(shown), 2.0f) << shown;
  EXPECT_EQ(list_enabled, std::optional<bool>(false));
  ASSERT_EQ(tree.size(), 2u);
  // "Factor: " and the factor in twelve columns.
  EXPECT_EQ(tree[1], "    SyCos_pat1                 Factor:      -1.5000");
  EXPECT_EQ(changed, -11.5f);  // number 1 at -1.5
  // After OK's renumbering the member still follows its head at -1.5.
  const auto head = codes::Decode_Code(job::Global_Slot(1, 1).Code);
  const auto member = codes::Decode_Code(job::Global_Slot(1, 2).Code);
  EXPECT_EQ(member.Number, head.Number);
  EXPECT_FLOAT_EQ(member.Multiplier, -1.5f);
}

// New on the atoms page: choosing another parameter in the list puts that
// parameter's own multiplier into the factor field (O's Biso carries 0.5).
TEST_F(Constraints_Test, ListChoiceShowsTheChosenParametersFactor) {
  std::string first, chosen;
  // The list's entry of O's Biso, as the dialog will build it.
  refine::names::Build_Parameter_Names(job::Job().Control.Refined_Parameter_Count);
  for (const Constraint_Page& p : kConstraintPages) Build_Refined_Name_List(p.list_tag);
  const int item = list_item(1, "Biso_O_ph1");
  Free_Refined_Name_Lists();
  probe([&] { ui::WTabsSelect(kConstraintTabs, 2); });
  press(kConstraintsDialog, kNewRelationButton);
  probe([&] {
    const ui::Dialog* d = ui::modeless_dialog(kParameterDialog);
    ASSERT_NE(d, nullptr);
    first = d->get_string(kFactorField).value_or("");
  });
  select(kParameterList, item);
  probe([&] {
    const ui::Dialog* d = ui::modeless_dialog(kParameterDialog);
    ASSERT_NE(d, nullptr);
    chosen = d->get_string(kFactorField).value_or("");
  });
  press(kParameterDialog, ui::kButtonCancel);
  press(kConstraintsDialog, ui::kButtonCancel);
  run();
  ASSERT_GT(item, 1);
  EXPECT_EQ(std::stof(first), 1.0f) << first;
  EXPECT_EQ(std::stof(chosen), 0.5f) << chosen;
}

// Add and Delete without a selected relation say "Not found the Parent".
TEST_F(Constraints_Test, AddAndDeleteWithoutSelectionSayNotFound) {
  for (int button : {kAddConstraintButton, kDeleteConstraintButton}) {
    SCOPED_TRACE(button);
    backend_.clear_transcript();
    probes_.clear();
    probe([&] { ui::WTabsSelect(kConstraintTabs, 1); });
    press(kConstraintsDialog, button);
    press(kConstraintsDialog, ui::kButtonCancel);
    run();
    EXPECT_TRUE(transcript_has_text("Not found the Parent"));
  }
}

// A number carried by 51 parameters is a relation of 50 others; one
// carried by 52 is not listed.
TEST_F(Constraints_Test, FiftyTwoSharersAreNotListed) {
  for (int sharers : {51, 52}) {
    SCOPED_TRACE(sharers);
    load("shared");
    probes_.clear();
    // Number 2 (the first background coefficient, 21) given to further
    // global slots from 120 on.
    for (int s = 0; s < sharers - 1; ++s) job::Global_Slot(1, 120 + s).Code = 21.0f;
    std::vector<std::string> lines;
    probe([&] { lines = Constraint_Tree_Lines(kGlobalPage); });
    press(kConstraintsDialog, ui::kButtonCancel);
    run();
    bool listed = false;
    for (const std::string& l : lines) listed = listed || l.rfind("Bck_0_pat1", 0) == 0 || l.rfind("Bck", 0) == 0;
    EXPECT_EQ(listed, sharers == 51);
  }
}

// Cancel after Add leaves the written control file byte for byte as it was
// before the dialog; OK keeps the edit through Save and reload.
TEST_F(Constraints_Test, CancelRestoresAndOkSurvivesSaveAndReload) {
  save("before.vmf");
  for (int button : {ui::kButtonCancel, ui::kButtonOk}) {
    SCOPED_TRACE(button);
    load("shared");
    probes_.clear();
    probe([&] {
      ui::WTabsSelect(kConstraintTabs, 1);
      ui::WTreeSelect(1446, item_of(kGlobalPage, "Zero_pat1"));
    });
    press(kConstraintsDialog, kAddConstraintButton);
    std::string name;
    probe([&] {
      const int item = list_item(0, "Bck_1_pat1") > 0 ? list_item(0, "Bck_1_pat1") : 3;
      ui::WListSelect(kParameterList, item);
      name = ui::WListSelectedText(kParameterList).value_or("");
    });
    factor("0.25");
    press(kParameterDialog, ui::kButtonOk);
    press(kConstraintsDialog, button);
    run();
    save("after.vmf");
    if (button == ui::kButtonCancel) {
      EXPECT_EQ(bytes("after.vmf"), bytes("before.vmf"));
    } else {
      EXPECT_NE(bytes("after.vmf"), bytes("before.vmf"));
      ASSERT_FALSE(name.empty());
      std::rename("after.vmf", "reloaded.vmf");
      load("reloaded");
      ASSERT_FALSE(Editor_State().Load_Failed) << backend_.transcript_text();
      const float* c = Parameter_Codeword(name);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(*c, 10.25f);
      EXPECT_EQ(job::Global_Slot(1, 1).Code, 11.0f);
    }
  }
}

// The +-k phase keeps its vector count, its mark and its vectors'
// codewords through OK and Cancel; the file still says Nvk -1.
TEST_F(Constraints_Test, MinusKPhaseKeepsVectorsThroughOkAndCancel) {
  for (int button : {ui::kButtonOk, ui::kButtonCancel}) {
    SCOPED_TRACE(button);
    load("shared");
    probes_.clear();
    const int nvk = job::Phase(2).Nvk;
    const auto vector_codes = codes::Phase_Areas(2).Vectors;
    EXPECT_EQ(job::Written_Nvk(job::Phase(2)), -1);
    // A change so that OK renumbers.
    probe([&] {
      ui::WTabsSelect(kConstraintTabs, 1);
      ui::WTreeSelect(1446, item_of(kGlobalPage, "SyCos_pat1"));
    });
    press(kConstraintsDialog, kModifyConstraintButton);
    factor("3.0");
    press(kParameterDialog, ui::kButtonOk);
    press(kConstraintsDialog, button);
    run();
    EXPECT_EQ(job::Phase(2).Nvk, nvk);
    EXPECT_EQ(job::Phase(2).Nvk_Negative, 'Y');
    EXPECT_EQ(job::Written_Nvk(job::Phase(2)), -1);
    for (int v = 1; v <= nvk; ++v)
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(codes::Vector(2, v).K[static_cast<std::size_t>(c)].Code,
                  vector_codes[static_cast<std::size_t>(v)].K[static_cast<std::size_t>(c)].Code);
    EXPECT_EQ(job::Global_Slot(1, 2).Code, button == ui::kButtonOk ? 13.0f : 12.0f);
  }
}

// A job without refined parameters does not open the dialog.
TEST_F(Constraints_Test, NoRefinedParametersSaysSo) {
  Make_Job_Fixed();
  run();
  EXPECT_TRUE(transcript_has_text("Nor refinable parameters were found!"));
  EXPECT_EQ(ui::modeless_dialog(kConstraintsDialog), nullptr);
}

}  // namespace
}  // namespace editor::dialogs::test
