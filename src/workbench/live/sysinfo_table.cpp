/*
 * Chooses the sample text for a module row: its stored value, or, when lib::english() is true, a
 * fixed English text for four exactly matched ids.
 */
#include "workbench/live/sysinfo_table.hpp"

#include "lib/app_error.hpp"

namespace zarnwick::workbench::live {

std::string_view sysinfo_sample_value(const SysinfoModuleRow& row) {
  if (!lib::english()) return row.val;
  if (row.id == "poweradapter") return "AC connected";
  if (row.id == "localip") return "(example: local address)";
  if (row.id == "osage") return "2025-04-12 (230 days)";
  if (row.id == "physicaldisk") return "NVMe SSD 500 GB · healthy";
  return row.val;
}

}  // namespace zarnwick::workbench::live
