// KP5 numors as labelled lists: every F block's values with the labels its
// text lines give (five 16-column fields a line), the sample information of
// the second A block as label:value entries separated by tabs, and the cell
// counts of the J block.
#include "rawdata/rawdata.h"
#include "rawdata/rawdata_internal.h"

namespace tavelox::rawdata {

namespace {

// The start of the message for both ways of reading, from a file and from lines already in memory.
constexpr std::string_view kMissingGenericKP5 = " Problems trying to read the numor for KP5 Instrument in file ";

template <typename V>
void empty_list(Labelled_List<V>& list) {
  list = {};
}

void fill_real_list(Labelled_List<float>& list) {
  // Values and labels come from the shared block variables, so this has to run before the next
  // block is read. An empty block leaves the list as it was.
  if (N_Block_Real_Values < 1) return;
  const auto n = static_cast<std::size_t>(N_Block_Real_Values);
  list = {};
  list.Count = N_Block_Real_Values;
  list.Labels.assign(n, FixedText<40>());
  list.Values.assign(Block_Real_Values.begin(), Block_Real_Values.begin() + static_cast<std::ptrdiff_t>(n));
  std::size_t e = 0;
  for (std::size_t l = 1; l < Block_Text_Lines.size() && e < n; ++l) {
    const std::string& line = Block_Text_Lines[l];
    // substr throws when it starts beyond the end, so a line has to reach the start of each field
    // taken from it, 64 characters for the fifth.
    for (std::size_t f = 0; f < 5 && e < n; ++f) list.Labels[e++] = std::string_view(line).substr(f * 16, 16);
  }
}

// The entries of a text of label:value pieces separated by tabs: one per
// piece, the blank pieces (a trailing tab, the padding) left out.
void split_sample_info(std::string_view text, Labelled_List<FixedText<80>>& list) {
  std::vector<std::string_view> pieces;
  std::size_t pos = 0;
  // Ends through the break at the last piece. A text with a trailing tab gives one more, empty
  // piece, which the blank test drops: "Name:ab\t\tT:5\t" gives two entries.
  while (pos <= text.size()) {
    const std::size_t tab = text.find('\t', pos);
    const std::string_view piece = text.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos);
    if (!textio::is_blank(piece)) pieces.push_back(piece);
    if (tab == std::string_view::npos) break;
    pos = tab + 1;
  }
  list = {};
  list.Count = static_cast<int>(pieces.size());
  if (pieces.empty()) return;
  list.Labels.assign(pieces.size(), FixedText<40>());
  list.Values.assign(pieces.size(), FixedText<80>());
  for (std::size_t e = 0; e < pieces.size(); ++e) {
    // The cut comes before the split, so label, colon and value share the 80 characters.
    const std::string_view piece = pieces[e].substr(0, std::min<std::size_t>(pieces[e].size(), 80));
    // Only the first colon separates, so "Start:12:30" gives the label "Start" and the value
    // "12:30". A piece without a colon becomes a value with a blank label.
    const std::size_t q = piece.find(':');
    if (q == std::string_view::npos) {
      list.Values[e] = textio::trim_right(piece);
    } else {
      list.Labels[e] = piece.substr(0, q);
      list.Values[e] = textio::trim_right(piece.substr(q + 1));
    }
  }
}

}  // namespace

// Loads the lines and leaves the rest to the overload below. numor is cleared here too, since an
// unreadable file returns before that overload runs.
void Read_Generic_Numor_KP5(std::string_view file_name, Generic_Numor_Type& numor) {
  numor = {};
  Numor_Error = false;
  Numor_Lines lines;
  if (!Read_Numor_Lines(file_name, lines)) {
    set_error(Numor_Error, Numor_Error_Text, kMissingGenericKP5, textio::trim_right(file_name));
    return;
  }
  Read_Generic_Numor_KP5(lines, numor);
}

// Reads the blocks in order and returns at the first fault, so numor then holds what was read up
// to there and its later lists are empty.
void Read_Generic_Numor_KP5(const Numor_Lines& lines, Generic_Numor_Type& numor) {
  numor = {};
  if (!detail::start_numor(lines, kMissingGenericKP5)) return;
  const int n = lines.size();
  // The block counts must match exactly. This is what lets the code below ask for two A blocks,
  // six F blocks and one J block without testing that they exist.
  if (Numor_Block_Counts != std::array<int, 7>{1, 2, 1, 6, 0, 1, 0}) {
    set_error(Numor_Error, Numor_Error_Text, std::string_view("This numor: "), textio::trim_right(lines.file_name()),
              std::string_view(" does not correspond with KP5 Format"));
    return;
  }
  Locate_Numor_Blocks(lines, n);
  if (!detail::read_numor_number(lines, numor.Numor)) return;
  std::string text;
  if (detail::read_a(lines, 1, text, 1024) >= 1) {
    // Fixed columns: 1 to 4 the instrument, 5 to 14 the experiment name, 15 to 32 the date.
    const std::string_view t = text;
    numor.Instrument = t.substr(0, 4);
    numor.Experiment_Name = t.substr(4, 10);
    numor.Date = t.substr(14, 18);
  }
  if (Numor_Block_Fault) return;
  empty_list(numor.Sample_Info);
  const int c = detail::read_a(lines, 2, text, 1024);
  if (Numor_Block_Fault) return;
  // A block of up to 80 characters is taken as the sample name alone. The list still gets its four
  // usual labels, with the other three values blank. A longer block is split at its tabs instead.
  if (c >= 1 && c <= 80) {
    auto& info = numor.Sample_Info;
    info.Count = 4;
    info.Labels = {FixedText<40>("Name"), FixedText<40>("Local Contact"), FixedText<40>("Experimentalist"),
                   FixedText<40>("Proposal Number")};
    info.Values.assign(4, FixedText<80>());
    const std::string plain = detail::without_line_feeds(text);
    info.Values[0] = textio::trim_right(std::string_view(plain).substr(0, 80));
    numor.Sample_Name = info.Values[0].view();
  } else if (c > 80) {
    // The data lines joined again without their line feeds: the c characters
    // as the instrument wrote them.
    const std::string plain = detail::without_line_feeds(text);
    split_sample_info(std::string_view(plain).substr(0, std::min<std::size_t>(plain.size(), static_cast<std::size_t>(c))),
                      numor.Sample_Info);
  }
  // The order of the pointers is the order of the F blocks in the numor; exchanging two would file
  // the values under the wrong heading without any error.
  Labelled_List<float>* lists[6] = {&numor.Optics_Params, &numor.Mono_Motors, &numor.Diffr_Motors,
                                    &numor.Detector_Params, &numor.Acq_Params, &numor.Sample_Status};
  for (int b = 0; b < 6; ++b) {
    // Each call refills the shared block variables, so its values are copied into their list
    // before the next one.
    detail::read_f(lines, b + 1);
    if (Numor_Block_Fault) return;
    fill_real_list(*lists[b]);
  }
  detail::read_j(lines, 1);
  if (Numor_Block_Fault) return;
  if (N_Block_Int_Values < 1) return;
  auto& counts = numor.Counts_Info;
  counts.Count = N_Block_Int_Values;
  // One label serves all the counts, so Labels can be shorter than Values here, unlike in the
  // lists of the F blocks.
  counts.Labels = {FixedText<40>(" N. of Counts")};
  counts.Values.assign(Block_Int_Values.begin(), Block_Int_Values.begin() + N_Block_Int_Values);
}

}  // namespace tavelox::rawdata
