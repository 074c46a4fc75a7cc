// The registry of run resets: names and routines in registration order,
// called in name order so that the order does not depend on which object
// files a program links first.
#include "refine/job/job_run_reset.h"

#include <algorithm>
#include <utility>

namespace refine::job {

namespace {

struct Entry {
  std::string name;
  Run_Reset_Routine routine = nullptr;
};

// Function-local: registrations run during static initialisation of other
// files, in an order the language leaves open.
std::vector<Entry>& registry() {
  static std::vector<Entry> entries;
  return entries;
}

std::vector<Entry> sorted() {
  std::vector<Entry> e = registry();
  std::sort(e.begin(), e.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return e;
}

// No job has started since the last Reset_Run (or the process start).
bool& fresh() {
  static bool f = true;
  return f;
}

}  // namespace

bool Register_Run_Reset(std::string_view name, Run_Reset_Routine routine) noexcept {
  if (routine == nullptr || name.empty()) return true;
  auto& r = registry();
  for (Entry& e : r)
    if (e.name == name) {
      e.routine = routine;
      return true;
    }
  try {
    r.push_back(Entry{std::string(name), routine});
  } catch (...) {
    // Out of memory while the program starts: nothing sensible is left to do
    // here, and the reset is missing from the list the tests check.
  }
  return true;
}

void Reset_Run() {
  for (const Entry& e : sorted()) e.routine();
  fresh() = true;
}

void Start_Job_Run() {
  if (!fresh()) Reset_Run();
  fresh() = false;
}

std::vector<std::string> Run_Reset_Names() {
  std::vector<std::string> names;
  for (const Entry& e : sorted()) names.push_back(e.name);
  return names;
}

Run_Reset_Routine Run_Reset_Of(std::string_view name) noexcept {
  for (const Entry& e : registry())
    if (e.name == name) return e.routine;
  return nullptr;
}

}  // namespace refine::job
