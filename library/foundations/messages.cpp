// The parts of the message module that both forms share: the date stamp from
// the platform clock and the directory test.
#include "foundations/messages.h"

#include <algorithm>

#include "foundations/textio_fixed_text.h"
#include "foundations/textio_format.h"
#include "foundations/textio_units.h"
#include "platform/os/os.h"
#include "platform/os/os_clock.h"

namespace tavelox::messages {
namespace {

using textio::trim_right;

// "dd/mm/yyyy  Time: hh:mm:ss.sss" after the lead.
std::string date_and_time(std::string_view date_lead, const platform::os::LocalTime& t) {
  std::string s(date_lead);
  textio::put_i(s, t.day, 2, 2);
  s += '/';
  textio::put_i(s, t.month, 2, 2);
  s += '/';
  textio::put_i(s, t.year, 4, 4);
  s += "  Time: ";
  textio::put_i(s, t.hour, 2, 2);
  s += ':';
  textio::put_i(s, t.minute, 2, 2);
  s += ':';
  textio::put_i(s, t.second, 2, 2);
  s += '.';
  textio::put_i(s, t.millisecond, 3, 3);
  return s;
}

}  // namespace

void Date_Time_Stamp(std::optional<int> unit, std::string* stamp) {
  // One reading of the clock, so that the line and the stamp agree.
  const platform::os::LocalTime t = platform::os::local_time();
  if (unit.has_value()) {
    textio::write_record(*unit, "");
    textio::write_record(*unit, date_and_time(" => Date: ", t));
  }
  if (stamp != nullptr) textio::assign_padded(*stamp, date_and_time("#   Date: ", t));
}

bool Folder_Present(std::string_view name) {
  // The name is held in a 512-character text: longer names are cut there.
  const std::string_view trimmed = trim_right(name.substr(0, std::min(name.size(), kFolderNameLength)));
  if (trimmed.empty()) return false;
  std::string path(trimmed);
  const char sep = platform::os::path_separator();
  if (path.back() != sep && path.size() < kFolderNameLength) path += sep;
  return textio::directory_exists(path);
}

}  // namespace tavelox::messages
