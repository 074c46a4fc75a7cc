// cristarno, the crystallography calculator: a console dialogue of menus and
// screens on standard input and output (no command-line arguments).
#include <new>
#include <stdexcept>

#include "foundations/textio_units.h"
#include "tools/calculator/calculator.h"

int main() try { return tavelox::calculator::Calculator_Main(); } catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("cristarno");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("cristarno");
}
