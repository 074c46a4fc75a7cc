// What the conversions' sources share: the template's marks.
#ifndef EDITOR_CONVERSIONS_CONVERSIONS_INTERNAL_H
#define EDITOR_CONVERSIONS_CONVERSIONS_INTERNAL_H

namespace editor::conversions::detail {

struct Template_State {
  bool Phase_Imported = false;  // pages 252 and 259 show phase 1 of the job
  bool Magnetic = false;        // the "Magnetic Phase" box of page 252
};
Template_State& Template_Marks() noexcept;

}  // namespace editor::conversions::detail

#endif
