// cristarno, the crystallography calculator: a console dialogue of menus and
// screens on standard input and output (no command-line arguments).
#include "tools/calculator/calculator.h"

int main() { return tavelox::calculator::Calculator_Main(); }
