// The Grace project file (.agr, project format 5.1.10) of one pattern: one
// graph with four sets (observed, calculated, the difference shifted by a
// quarter of the maximum below zero, and the reflection ticks, one row per
// phase), the rest a fixed block of Grace settings. A file that cannot be
// written is reported through the run's error state; the run goes on.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/core_intrinsics.h"
#include "foundations/textio_format.h"
#include "refine/analysis/analysis_profile_common.h"
#include "refine/analysis/analysis_profile_files.h"
#include "refine/codes/codes_areas.h"
#include "refine/job/job_front_end.h"

namespace refine::analysis {

namespace tx = tavelox::textio;
using namespace detail;

namespace {

// The position in this table is the font number written by write_page_head, and the "font 0"
// directives elsewhere in the project refer to it. Reordering the names would change the fonts of
// the titles, labels and legend.
constexpr std::array<const char*, 14> kFonts{
    "Times-Roman",    "Times-Italic",          "Times-Bold", "Times-BoldItalic", "Helvetica",    "Helvetica-Oblique",
    "Helvetica-Bold", "Helvetica-BoldOblique", "Courier",    "Courier-Oblique",  "Courier-Bold", "Courier-BoldOblique",
    "Symbol",         "ZapfDingbats"};

struct Colour {
  int r, g, b;
  const char* name;
};
// The position is the colour number that the other directives use: background 0 is white, and
// kSets draws the calculated curve in 2 (red), the difference in 4 (blue) and the ticks in 15
// (green4). Inserting a colour anywhere but at the end would recolour the graph.
constexpr std::array<Colour, 16> kColours{{{255, 255, 255, "white"},
                                           {0, 0, 0, "black"},
                                           {255, 0, 0, "red"},
                                           {0, 255, 0, "green"},
                                           {0, 0, 255, "blue"},
                                           {255, 255, 0, "yellow"},
                                           {188, 143, 143, "brown"},
                                           {220, 220, 220, "grey"},
                                           {148, 0, 211, "violet"},
                                           {0, 255, 255, "cyan"},
                                           {255, 0, 255, "magenta"},
                                           {255, 165, 0, "orange"},
                                           {114, 33, 188, "indigo"},
                                           {103, 7, 72, "maroon"},
                                           {64, 224, 208, "turquoise"},
                                           {0, 139, 0, "green4"}}};

// The set directives whose values differ between the four sets.
struct Set_Values {
  // The values are kept as text and copied unchanged into the directives, so spellings such as
  // 1.000 and 1.0000 reach the file as they stand here.
  const char* symbol;
  const char* symbol_size;
  const char* colour;  // symbol, symbol fill and errorbar colour
  const char* symbol_char;
  const char* line_type;
  const char* line_colour;
  const char* errorbar_size;
  const char* comment;
  const char* legend;
};
// The index is the set number. write_set_styles writes entry 0 as s0 and so on, while
// write_profile_sets fills G0.S0 to G0.S2 and write_bragg_positions fills G0.S3, so the order here
// must match the order of the data. Observed points and reflection ticks are symbols without a
// line; the other two sets are lines without symbols.
constexpr std::array<Set_Values, 4> kSets{{
    {"1", "0.250000", "1", "65", "0", "1", "1.000", "Cols 1:2", "Yobs"},
    {"0", "1.0000", "2", "65", "1", "2", "1.000", "Cols 1:3", "Ycalc"},
    {"0", "1.0", "4", "65", "1", "4", "1.0000", "Cols 1:4", "Yobs-Ycalc"},
    {"11", "1.000000", "15", "124", "0", "4", "1.000", "Cols 1:2", "Bragg Pos."},
}};

// Doubles the spacing while the range holds ten or more of it.
long long major_tick(long long start, float range) noexcept {
  // start must be positive, since doubling zero would never move. With start 500 and a range of
  // 12000 the ratios are 24, 12 and 6, so the result is 2000. A range that is small, zero or
  // negative returns start itself, and the 2^50 bound ends the loop for huge ranges.
  long long s = start;
  while (s < (1LL << 50) && tavelox::nint(static_cast<double>(range) / static_cast<double>(s)) >= 10) s *= 2;
  return s;
}

// The page, fonts, colours, defaults, time stamp and regions.
void write_page_head(Record_Writer& out, const job::Job_Data& j) {
  auto put = [&](std::string_view s) { out.put(s); };
  // The version number packs the project format 5.1.10 as 5 * 10000 + 1 * 100 + 10 = 50110.
  for (const char* s : {"# Grace project file", "#", "@version 50110", "@page size 792, 612", "@page scroll 5%",
                        "@page inout 5%", "@link page off"})
    put(s);
  for (std::size_t i = 0; i < kFonts.size(); ++i)
    put("@map font " + tx::fmt_i(static_cast<long long>(i), 0) + " to \"" + kFonts[i] + "\", \"" + kFonts[i] + "\"");
  for (std::size_t i = 0; i < kColours.size(); ++i) {
    const Colour& c = kColours[i];
    put("@map color " + tx::fmt_i(static_cast<long long>(i), 0) + " to (" + tx::fmt_i(c.r, 0) + ", " +
        tx::fmt_i(c.g, 0) + ", " + tx::fmt_i(c.b, 0) + "), \"" + c.name + "\"");
  }
  for (const char* s :
       {"@reference date 0", "@date wrap off", "@date wrap year 1950", "@default linewidth 1.0", "@default linestyle 1",
        "@default color 1", "@default pattern 1", "@default font 0", "@default char size 1.00",
        "@default symbol size 1.00", "@default sformat \"%.8g\"", "@background color 0", "@page background fill on"})
    put(s);
  for (const char* s : {"@timestamp off", "@timestamp 0.03, 0.03", "@timestamp color 1", "@timestamp rot 0",
                        "@timestamp font 0", "@timestamp char size 1.0"})
    put(s);
  put("@timestamp def  \"" + std::string(j.Files.Date_Line.trimmed()) + "\"");
  // Five regions are declared but switched off, each linked to graph g0 with a line of zero
  // length.
  for (int r = 0; r <= 4; ++r) {
    const std::string p = "@r" + tx::fmt_i(r, 0);
    put(p + " off");
    put("@link r" + tx::fmt_i(r, 0) + " to g0");
    put(p + " type above");
    put(p + " linestyle 1");
    put(p + " linewidth 1.0");
    put(p + " color 1");
    put(p + " line 0, 0, 0, 0");
  }
}

// The graph, its world, view and title.
void write_graph_frame(Record_Writer& out, const job::Job_Data& j, float x_first, float x_last, float world_ymin,
                       float ymax) {
  auto put = [&](std::string_view s) { out.put(s); };
  // "@with g0" has to come last in this list: the indented directives that follow, here and in the
  // axis, legend and set writers, carry no graph number and apply to the graph selected by it.
  for (const char* s : {"@g0 on", "@g0 hidden false", "@g0 type XY", "@g0 stacked false", "@g0 bar hgap 0.000000",
                        "@g0 fixedpoint off", "@g0 fixedpoint type 0", "@g0 fixedpoint xy 0.000000, 0.000000",
                        "@g0 fixedpoint format general general", "@g0 fixedpoint prec 6, 6", "@with g0"})
    put(s);
  // The x limits are the first and last points of the pattern, including points in excluded
  // regions, so the axis spans the full range even when the curves have gaps.
  put("@    world xmin " + tx::fmt_f(x_first, 14, 5));
  put("@    world xmax " + tx::fmt_f(x_last, 14, 5));
  // The lower limit is the lowest point of the shifted difference curve, not zero, so that the
  // curve stays inside the frame.
  put("@    world ymin " + tx::fmt_f(world_ymin, 14, 2));
  put("@    world ymax " + tx::fmt_f(ymax, 14, 2));
  for (const char* s : {"@    stack world 0, 0, 0, 0", "@    znorm 1", "@    view xmin 0.1500", "@    view xmax 1.1500",
                        "@    view ymin 0.1500", "@    view ymax 0.8500"})
    put(s);
  std::string title(j.Files.Title.trimmed());
  // A leading COMM is dropped from the title but the blank after it is kept: "COMM Sample A"
  // becomes " Sample A". A title shorter than four characters does not match and is left alone.
  if (title.compare(0, 4, "COMM") == 0) title.erase(0, 4);
  put("@    title \" " + title + " \"");
  for (const char* s : {"@    title font 0", "@    title size 1.50000", "@    title color 1", "@    subtitle \"\"",
                        "@    subtitle font 0", "@    subtitle size 1.00", "@    subtitle color 1"})
    put(s);
  for (const char* s :
       {"@    xaxes scale Normal", "@    yaxes scale Normal", "@    xaxes invert off", "@    yaxes invert off"})
    put(s);
}

// The label of the x axis by the pattern's abscissa.
const char* axis_label(int uni) noexcept {
  switch (uni) {
    case 1: return "T.O.F.(micro-seconds)";
    case 2: return "Energy(KeV)";
    case 3: return "Q(1/Angstrom)";
    case 4: return "S(1/Angstrom)";
    default: return "2Theta (degrees)";
  }
}

// One axis (x, or else y) with its label and major tick.
void write_axis(Record_Writer& out, bool x, const char* label, long long tick) {
  auto put = [&](std::string_view s) { out.put(s); };
  const std::string p = x ? "@    xaxis  " : "@    yaxis  ";
  put(p + "on");
  put(p + "type zero false");
  put(p + (x ? "offset 0.000000 , 0.000000" : "offset 0.0 , 0.0"));
  for (const char* s : {"bar on", "bar color 1", "bar linestyle 1", "bar linewidth 1.0"}) put(p + s);
  // The label argument counts for the x axis only. The y axis has a fixed text, so what the caller
  // passes for it is ignored.
  put(p + "label \"" + (x ? label : "Intensity (a. u.)") + "\"");
  put(p + "label layout para");
  put(p + "label place auto");
  put(p + (x ? "label char size 1.0" : "label char size 1.000000"));
  for (const char* s : {"label font 0", "label color 1", "label place normal", "tick on"}) put(p + s);
  // The field of eight supplies the blanks between the directive and the number: a tick of 2000 is
  // preceded by four of them.
  put(p + "tick major" + tx::fmt_i(tick, 8));
  for (const char* s : {"tick minor ticks 1", "tick default 6", "tick place rounded true", "tick in"}) put(p + s);
  put(p + (x ? "tick major size 1.000000" : "tick major size 1.00"));
  for (const char* s :
       {"tick major color 1", "tick major linewidth 1.0", "tick major linestyle 1", "tick major grid off",
        "tick minor color 1", "tick minor linewidth 1.0", "tick minor linestyle 1", "tick minor grid off"})
    put(p + s);
  put(p + (x ? "tick minor size 0.500" : "tick minor size 0.500000"));
  for (const char* s : {"ticklabel on", "ticklabel format general", "ticklabel prec 5", "ticklabel formula \"\"",
                        "ticklabel append \"\"", "ticklabel prepend \"\"", "ticklabel angle 0", "ticklabel skip 0",
                        "ticklabel stagger 0", "ticklabel place normal", "ticklabel offset auto"})
    put(p + s);
  put(p + (x ? "ticklabel offset 0.000000 , 0.010000" : "ticklabel offset 0.000000 , 0.010"));
  for (const char* s :
       {"ticklabel start type auto", "ticklabel start 0.000000", "ticklabel stop type auto", "ticklabel stop 0.000000"})
    put(p + s);
  put(p + (x ? "ticklabel char size 1.000000" : "ticklabel char size 1.000"));
  for (const char* s : {"ticklabel font 0", "ticklabel color 1", "tick place both", "tick spec type none"}) put(p + s);
}

// No alternative axes; the legend and the frame.
void write_legend_frame(Record_Writer& out) {
  auto put = [&](std::string_view s) { out.put(s); };
  put("@    altxaxis  off");
  put("@    altyaxis  off");
  // The legend is placed in view coordinates, and its corner at 0.85, 0.8 lies in the upper right
  // of the view of 0.15 to 1.15 by 0.15 to 0.85 that write_graph_frame sets. If the view changes,
  // this position has to be moved with it.
  for (const char* s : {"legend on",
                        "legend loctype view",
                        "legend 0.85, 0.8",
                        "legend box color 1",
                        "legend box pattern 1",
                        "legend box linewidth 1.0",
                        "legend box linestyle 1",
                        "legend box fill color 0",
                        "legend box fill pattern 1",
                        "legend font 0",
                        "legend char size 1.000000",
                        "legend color 1",
                        "legend length 4",
                        "legend vgap 1",
                        "legend hgap 1",
                        "legend invert false",
                        "frame type 0",
                        "frame linestyle 1",
                        "frame linewidth 1.0",
                        "frame color 1",
                        "frame pattern 1",
                        "frame background color 0",
                        "frame background pattern 0"})
    put(std::string("@    ") + s);
}

// The styles of the four sets.
void write_set_styles(Record_Writer& out) {
  auto put = [&](std::string_view s) { out.put(s); };
  for (int s = 0; s < 4; ++s) {
    const Set_Values& v = kSets[static_cast<std::size_t>(s)];
    const std::string p = "@    s" + tx::fmt_i(s, 0) + " ";
    // Writes one directive of the current set. Without a value the text goes out as it is, which
    // serves the directives that already contain their fixed setting.
    auto d = [&](std::string_view directive, std::string_view value = {}) {
      std::string l = p;
      l += directive;
      if (!value.empty()) {
        l += ' ';
        l += value;
      }
      put(l);
    };
    d("hidden false");
    d("type xy");
    d("symbol", v.symbol);
    d("symbol size", v.symbol_size);
    d("symbol color", v.colour);
    d("symbol pattern 1");
    d("symbol fill color", v.colour);
    d("symbol fill pattern 0");
    d("symbol linewidth 1.0");
    d("symbol linestyle 1");
    d("symbol char", v.symbol_char);
    for (const char* t : {"symbol char font 0", "symbol skip 0"}) d(t);
    d("line type", v.line_type);
    d("line linestyle 1");
    d("line linewidth 1.0");
    d("line color", v.line_colour);
    for (const char* t : {"line pattern 1",
                          "baseline type 0",
                          "baseline off",
                          "dropline off",
                          "fill type 0",
                          "fill rule 0",
                          "fill color 1",
                          "fill pattern 1",
                          "avalue off",
                          "avalue type 2",
                          "avalue char size 1.00",
                          "avalue font 0",
                          "avalue color 1",
                          "avalue rot 0",
                          "avalue format general",
                          "avalue prec 3",
                          "avalue prepend \"\"",
                          "avalue append \"\"",
                          "avalue offset 0.00 , 0.00",
                          "errorbar on",
                          "errorbar place both"})
      d(t);
    d("errorbar color", v.colour);
    d("errorbar pattern 1");
    d("errorbar size", v.errorbar_size);
    for (const char* t : {"errorbar linewidth 1.0", "errorbar linestyle 1", "errorbar riser linewidth 1.0",
                          "errorbar riser linestyle 1", "errorbar riser clip off", "errorbar riser clip length 0.10"})
      d(t);
    // Grace expects strings in quotes and d does not add them, so they are put on here.
    d("comment", "\"" + std::string(v.comment) + "\"");
    put(p + "legend  \"" + v.legend + "\"");
  }
}

// The observed, calculated and offset difference profiles (sets 0 to 2),
// points in excluded regions left out.
void write_profile_sets(Record_Writer& out, int n, int N, const std::vector<float>& b, int xdec, int ydec) {
  auto put = [&](std::string_view s) { out.put(s); };
  const job::Pattern_Control& pc = job::Pattern(n);
  const auto& a = job::Job().Arrays;
  // s selects both the target set and the source of y: Y for 0, YC for 1 and the prepared
  // difference b for 2. The abscissa is repeated in each set, because each is a separate block of
  // x y pairs.
  for (int s = 0; s < 3; ++s) {
    put("@target G0.S" + tx::fmt_i(s, 0));
    put("@type xy");
    for (int i = 0; i < N; ++i) {
      const float x = at(a.TXV, i, n);
      // Skipped points leave no row, but b still has an entry for them, so i indexes TXV, Y, YC
      // and b alike.
      if (in_excluded_region(pc, x)) continue;
      const float y = s == 0 ? at(a.Y, i, n) : s == 1 ? at(a.YC, i, n) : b[static_cast<std::size_t>(i)];
      std::string& l = out.line();
      tx::put_f(l, x, 12, xdec);
      tx::put_f(l, y, 12, ydec);
      out.put();
    }
  }
}

// The Bragg positions (set 3) at the pattern's zero and sample shifts, with
// ticks u high, none for the reflections of a phase left out.
void write_bragg_positions(Record_Writer& out, int n, int nr, int xdec, long long u) {
  auto put = [&](std::string_view s) { out.put(s); };
  const job::Pattern_Control& pc = job::Pattern(n);
  const bool tof = pc.Uni == 1;
  put("@target G0.S3");
  put("@type xy");
  const float zero = job::Global_Slot(n, job::global_slot::kZero).Value,
              sycos = job::Global_Slot(n, job::global_slot::kSyCos).Value,
              sysin = job::Global_Slot(n, job::global_slot::kSySin).Value;
  // The flag chooses the angle of the cosine shift below: the full diffraction angle when set,
  // half of it otherwise.
  const bool geo = geometry_flag(pc);
  const float zero_i = job::Resolution(n).Zero_i;
  for (int r = 0; r < nr; ++r) {
    const float P = refs(r, 2, n), d = refs(r, 4, n);
    float pos = P;
    if (tof) {
      // For Npr 10 the stored position is taken as it is. Otherwise the quadratic term and both
      // zeros are added: P = 10000, Dtt2_Eff = -2, d = 2, zero = 5 and Zero_i = 0 give 10000 - 8 +
      // 5 = 9997.
      pos = pc.Npr == 10 ? P : P + pc.Dtt2_Eff * d * d + zero + zero_i;
    } else if (pc.Uni == 2) {
      // The correction divides by d squared, so a reflection with d = 0 keeps its stored position.
      // Neither zero enters in this branch.
      pos = d != 0.0f ? P + pc.Dtt2_Eff / (d * d) : P;
    } else {
      // The trigonometric functions need radians, while the shift itself is added in the units of
      // P. With P = 60, sycos = 0.1 and sysin = 0 the shift is 0.1 * cos 30 = 0.087 without the
      // geometry flag and 0.1 * cos 60 = 0.05 with it.
      const float tt = P / kProfileDegrees, th = tt / 2.0f;
      const float sh = (geo ? sycos * std::cos(tt) : sycos * std::cos(th)) + sysin * std::sin(tt);
      pos = P + sh + zero;
    }
    // The test uses the shifted position, the one that is plotted, so a reflection near the edge
    // of an excluded region can move in or out of it by its shift.
    if (in_excluded_region(pc, pos)) continue;
    std::string& l = out.line();
    tx::put_f(l, pos, 12, xdec);
    // Phase 1 lies at zero and each further phase one u lower: with u = 625, phase 3 is written at
    // -1250. As u is about a sixteenth of the maximum, the first four rows stay above the zero
    // line of the difference at a quarter of the maximum.
    tx::put_i(l, u * (1 - code_phase(irefs(r, n))), 10);
    out.put();
  }
}

}  // namespace

// The difference curve, number formats and tick spacings are worked out before the file is opened,
// because the world limits and axes stand ahead of the data in the project. The helpers then write
// the parts in file order.
void Write_Grace_Project(int n, int nrefl, float ymax, int npts) {
  if (n < 1 || n > job::kMaxPatterns) return;
  auto& j = job::Job();
  const job::Pattern_Control& pc = job::Pattern(n);
  const auto& a = j.Arrays;
  // npts can shorten the pattern but not lengthen it beyond its stored points, and a negative
  // count becomes 0.
  const int N = std::clamp(npts, 0, pattern_points(n));
  const int nr = pattern_reflection_rows(n, nrefl);
  const float M = ymax;
  const bool tof = pc.Uni == 1;

  // 1. Offset difference and the world y minimum.
  std::vector<float> b(static_cast<std::size_t>(N));
  // A pattern without points still gets a world range, down to the level where the difference
  // would have its zero line.
  float world_ymin = N > 0 ? 0.0f : -0.25f * M;
  for (int i = 0; i < N; ++i) {
    const float x = at(a.TXV, i, n);
    // An excluded point counts as zero difference, so a bad intensity there cannot stretch the y
    // axis. Elsewhere M = 1000, Y = 400 and YC = 450 give -50 - 250 = -300.
    const float d = in_excluded_region(pc, x) ? 0.0f : at(a.Y, i, n) - at(a.YC, i, n);
    b[static_cast<std::size_t>(i)] = d - 0.25f * M;
    // The first point replaces the starting value instead of being compared with it, so the
    // minimum comes from the curve alone.
    world_ymin = i == 0 ? b[0] : std::min(world_ymin, b[static_cast<std::size_t>(i)]);
  }
  // 2. and 3. Formats and major ticks.
  int ydec = 0;
  // These starting values hold from a maximum of 1000000 up: no decimals and a first tick of
  // 1000000.
  long long first_tick = 1000000;
  // Decimals fall as the maximum grows, so the values fit their field of 12, and the first tick
  // grows with it. M = 9000 gives three decimals and 1000; with a world minimum of -3000 the range
  // holds 12 such ticks, and major_tick doubles the spacing to 2000.
  if (M < 1000.0f)
    ydec = 4, first_tick = 100;
  else if (M < 10000.0f)
    ydec = 3, first_tick = 1000;
  else if (M < 100000.0f)
    ydec = 2, first_tick = 10000;
  else if (M < 1000000.0f)
    ydec = 1, first_tick = 100000;
  const int xdec = tof ? 3 : 5;
  const float x_first = N > 0 ? at(a.TXV, 0, n) : 0.0f;
  const float x_last = N > 0 ? at(a.TXV, N - 1, n) : 0.0f;
  // Only time of flight adapts its x spacing to the range, starting from 500. The other abscissas
  // have a tick of 10 whatever their range.
  const long long xtick = tof ? major_tick(500, x_last - x_first) : 10;
  const long long ytick = major_tick(first_tick, M - world_ymin);
  // Truncated to a whole number because the tick rows are written as integers: M = 10000 gives
  // 625. A maximum below 16 gives 0, which puts all phases on one row.
  const long long u = trunc_field(M / 16.0f);

  std::string date, time;
  job::Date_Time_Strings(date, time);

  // The pattern number enters the name only when the job has several patterns, so that they do not
  // overwrite each other: code.agr for one, code_2.agr for the second of several.
  const std::string name =
      std::string(j.Files.Control_Code.trimmed()) + (j.Sizes.NPATT <= 1 ? "" : "_" + tx::fmt_i(n, 0)) + ".agr";
  Record_Writer out;
  out.open(name);
  write_page_head(out, j);
  // The frame has to precede the axes, legend and set styles, since it selects the graph they
  // belong to. The data blocks come last, after the styles of the sets they fill.
  write_graph_frame(out, j, x_first, x_last, world_ymin, M);
  write_axis(out, true, axis_label(pc.Uni), xtick);
  write_axis(out, false, axis_label(pc.Uni), ytick);
  write_legend_frame(out);
  write_set_styles(out);
  write_profile_sets(out, n, N, b, xdec, ydec);
  write_bragg_positions(out, n, nr, xdec, u);
  out.finish();
}

}  // namespace refine::analysis
