// Console stand-in for the windowed visualiser: reads an input file, builds
// the points of the view as the main program does after a load, optionally
// determines the cell from them ("-cell"), and prints the listing and errors.
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "foundations/textio_units.h"
#include "visualiser/visualiser.h"

int main(int argc, char** argv) try {
  using namespace tavelox::visualiser;
  if (argc < 2) {
    std::fputs("usage: visualiser_driver <input file> [-cell]\n", stderr);
    return 2;
  }
  Visualiser_Messages().Echo_Listing = true;
  Visualiser_Messages().Error_Sink = [](std::string_view m) {
    std::fprintf(stderr, " => Message Error: %.*s\n", static_cast<int>(m.size()), m.data());
  };
  auto& job = Visualiser_Job();
  job.Input_File = argv[1];
  Read_Visualiser_Input();
  if (job.Read_Error) return 1;
  if (job.ED_Planes_Loaded)
    ED_Plane_Nodes(ED_Planes().Plane, ED_Planes().Num_Planes, job.D_Min);
  else if (job.Angles_Loaded)
    Angles_To_Spots();
  else
    Lattice_Nodes_And_Spots();
  Cell_Axes_In_View();
  if (argc > 2 && std::string(argv[2]) == "-cell") {
    bool found = false;
    Determine_Cell_From_Spots(found);
    if (!found) std::puts(" => No cell found");
  }
  return job.Read_Error ? 1 : 0;
} catch (const std::bad_alloc&) {
  // Memory ran out, or a size past what memory holds was asked for, where
  // no part of the program could handle it.
  return tavelox::textio::out_of_memory_stop("visualiser_driver");
} catch (const std::length_error&) {
  return tavelox::textio::out_of_memory_stop("visualiser_driver");
}
