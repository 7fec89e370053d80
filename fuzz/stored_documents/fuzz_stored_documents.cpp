// The readers of snapshots, journals, the applied-state record and UUID text never crash, and
// whatever they accept is written back to a form they read to the same document.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/uuid.hpp"
#include "persistence/applied_state.hpp"
#include "persistence/journal.hpp"
#include "persistence/snapshot.hpp"

using namespace zarnwick;

// Offers the same bytes to four independent readers. A rejected text is fine; an accepted one must
// survive the trip through its writer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The validation result is dropped on purpose: a snapshot that parses but does not validate must
  // still be writable and read back.
  if (auto snapshot = persistence::parse_snapshot(text)) {
    (void)persistence::validate_snapshot(*snapshot);
    auto written = persistence::serialize_snapshot(*snapshot);
    if (!written) std::abort();
    auto again = persistence::parse_snapshot(*written);
    // Compares the second text with the first, so the writer must also be stable.
    if (!again || persistence::serialize_snapshot(*again).value() != *written) std::abort();
  }
  if (auto journal = persistence::parse_transaction_journal(text)) {
    (void)persistence::validate_transaction_journal(*journal);
    auto written = persistence::serialize_transaction_journal(*journal);
    if (!written) std::abort();
    auto again = persistence::parse_transaction_journal(*written);
    if (!again || persistence::serialize_transaction_journal(*again).value() != *written) std::abort();
  }
  if (auto record = persistence::parse_applied_state(text)) {
    // This writer's result goes straight to the reader, and only the file records are compared.
    auto again = persistence::parse_applied_state(persistence::serialize_applied_state(*record));
    if (!again || again->files != record->files) std::abort();
  }
  if (auto id = lib::parse_uuid(text)) {
    // Compares the parsed ids, not the formatted text with the input.
    if (lib::parse_uuid(lib::format_uuid(*id)).value() != *id) std::abort();
  }
  return 0;
}
