/*
 * Keeps transaction journals: moves their statuses in memory, stores and reads them as JSON files,
 * and scans or prunes a folder of them. A change builds a journal with new_transaction_journal,
 * then alternates between a status function, which alters only the object, and
 * save_transaction_journal, which validates it, compares it with the stored version and writes the
 * file. Reading first tries a direct pass over the text and falls back to a JSON tree when the
 * text has another shape. While a WorkMemo is active, thread-local memos spare repeated parsing
 * and formatting; the journal stored last is kept apart from them, under a mutex.
 */
#include "persistence/journal.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "lib/files.hpp"
#include "lib/work_memo.hpp"
#include "persistence/saved_state.hpp"

namespace zarnwick::persistence {
namespace {

namespace fs = std::filesystem;
namespace pj = platform::json;

// The three name tables follow the order of their enums' values, since they are indexed by the
// value and read_enum and read_name cast the index back. A new status needs its place in each
// table that covers its enum.
constexpr std::array<std::string_view, 6> kStatusNames = {"prepared",          "applying",    "committed",
                                                          "rollback_required", "rolled_back", "abandoned"};
constexpr std::array<std::string_view, 6> kStatusDisplay = {"Prepared",         "Applying",   "Committed",
                                                            "RollbackRequired", "RolledBack", "Abandoned"};
constexpr std::array<std::string_view, 4> kStepStatusNames = {"pending", "applying", "applied", "rolled_back"};

lib::Unexpected refuse(std::string text) { return lib::Unexpected(lib::AppError::validation_failed(std::move(text))); }
lib::Unexpected malformed(std::string text) { return lib::Unexpected(pj::to_app_error(std::move(text))); }

using S = TransactionStatus;
using St = TransactionStepStatus;

// Which step statuses a journal status admits. A committed journal with one step still applying is
// refused, for example, while rollback_required and abandoned admit any mix because a change can
// stop at any point.
bool step_fits(S journal, St step) {
  switch (journal) {
    case S::prepared: return step == St::pending;
    case S::applying: return step != St::rolled_back;
    case S::committed: return step == St::applied;
    case S::rolled_back: return step == St::pending || step == St::rolled_back;
    case S::rollback_required:
    case S::abandoned: return true;
  }
  return false;
}

// Keeping the status is allowed because a journal is stored again when only a step has moved. The
// finished statuses fall to the default and have no way out, so a committed journal cannot be
// turned back.
bool status_transition_allowed(S from, S to) {
  if (from == to) return true;
  switch (from) {
    case S::prepared: return to == S::applying || to == S::rollback_required || to == S::abandoned;
    case S::applying: return to == S::committed || to == S::rollback_required || to == S::abandoned;
    case S::rollback_required: return to == S::rolled_back || to == S::abandoned;
    default: return false;
  }
}

// A step cannot jump from pending to applied. From applying it may go straight to rolled_back,
// without having been applied first.
bool step_transition_allowed(St from, St to) {
  if (from == to) return true;
  switch (from) {
    case St::pending: return to == St::applying;
    case St::applying: return to == St::applied || to == St::rolled_back;
    case St::applied: return to == St::rolled_back;
    default: return false;
  }
}

// The tree's way to read a status; an unknown name fails with a message made from the names
// allowed. read_name is its counterpart for the direct pass.
template <class E, std::size_t N>
lib::Result<E> read_enum(const Json& object, std::string_view member, const std::array<std::string_view, N>& names) {
  auto text = read_text_member(object, member);
  if (!text) return lib::Unexpected(text.error());
  for (std::size_t i = 0; i < N; ++i) {
    if (*text == names[i]) return static_cast<E>(i);
  }
  return malformed(pj::unknown_variant(*text, std::span<const std::string_view>(names.data(), N)));
}

void stamp(TransactionJournal& journal) { journal.updated_at = lib::now_utc(); }

// Moves one step while the journal is applying. The step must stand exactly at `from`, so marking
// it a second time is refused. Nothing is changed on refusal, and nothing reaches the disk until
// the caller saves the journal.
lib::Result<void> move_step(TransactionJournal& journal, const fs::path& path, St from, St to) {
  if (auto ok = expect_transaction_status(journal, S::applying); !ok) return ok;
  auto step = find_transaction_step(journal, path);
  if (!step) return lib::Unexpected(step.error());
  if ((*step)->status != from) return refuse("invalid transaction step transition");
  (*step)->status = to;
  stamp(journal);
  return {};
}

bool has_json_extension(const fs::path& p) { return p.extension().native() == ".json"; }

// The folder's entries in listing order; a missing (or otherwise unreachable) folder is none.
lib::Result<std::optional<std::vector<fs::path>>> list_folder(const fs::path& folder) {
  struct stat st {};
  // Only a failing status query counts as no folder. A folder that exists but cannot be opened or
  // read to its end is an error, so a caller does not take a partial listing for the whole.
  if (::stat(folder.c_str(), &st) != 0) return std::optional<std::vector<fs::path>>();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return lib::Unexpected(lib::AppError::from_error_code(ec));
  std::vector<fs::path> out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return lib::Unexpected(lib::AppError::from_error_code(ec));
    out.push_back(it->path());
  }
  // A failing increment makes the iterator equal to the end, which leaves the loop before the
  // check inside it runs; the error is therefore looked at once more here.
  if (ec) return lib::Unexpected(lib::AppError::from_error_code(ec));
  return std::optional<std::vector<fs::path>>(std::move(out));
}

// A text of a journal's outline: a view of the journal's own bytes, or where the text holds an
// escape, of its decoded copy (kept apart, so the view survives a move).
struct OutlineText {
  std::string_view text;
  // On the heap because `text` points into it: moving the outline moves only the pointer, whereas
  // a short std::string held directly keeps its characters inside itself and would leave the view
  // dangling.
  std::unique_ptr<const std::string> decoded;
  operator std::string_view() const { return text; }
};

// The bytes of a path as a journal stores them; the outline below keeps its paths as text.
std::string_view path_bytes(const fs::path& path) { return path.native(); }
std::string_view path_bytes(const OutlineText& path) { return path.text; }

// What the pending check and the pruning need of most journals: their status, times and
// validity. The outline is read from the same text by the same reader as the journal, into
// members that keep the steps' paths as text and drop the paths only the recovery uses.
struct DroppedPath {
  // Built from a string as a path is, so that read_step can fill `created_folders` with the same
  // line for an outline and for a real journal.
  DroppedPath() = default;
  explicit DroppedPath(const std::string&) {}
  DroppedPath& operator=(const std::string&) { return *this; }
};
struct HopOutline {
  DroppedPath link, target;
};
// The member names are those of TransactionStep, because read_step and validate_journal are
// templates that run over both.
struct StepOutline {
  OutlineText path;
  OutlineText expected_before_fingerprint;
  OutlineText desired_fingerprint;
  St status = St::pending;
  std::optional<DroppedPath> via;
  std::optional<std::vector<HopOutline>> route;
  std::vector<DroppedPath> created_folders;
};
// Its texts may be views into the bytes it was read from, so it must not outlive them. load_valid
// takes only the status and the time out of it before handing those bytes to the memo.
struct JournalOutline {
  StoredDocumentHeader header{1, StoredDocumentKind::transaction_journal};
  lib::Uuid id;
  lib::Uuid snapshot_id;
  lib::Timestamp created_at{};
  lib::Timestamp updated_at{};
  S status = S::prepared;
  std::vector<StepOutline> steps;
};

// Declared ahead because load_valid uses both templates, which are defined further down beside the
// code they share with the full journal.
template <class Journal>
lib::Result<void> validate_journal(const Journal& journal);
template <class Journal>
std::optional<Journal> read_journal_directly(std::string_view text);

// Within one apply (while a WorkMemo is active) the pending check and the pruning after the
// commit both read every journal: a file that holds the very bytes read before is not parsed
// and checked again.
struct JournalRead {
  S status = S::prepared;
  lib::Timestamp updated_at{};
  std::shared_ptr<const TransactionJournal> whole;  // only where it was wanted
};
struct ReadJournal {
  lib::SharedBytes bytes;
  JournalRead read;
};
// Keyed by the path's native text. Only the parsing is spared: load_valid still reads the file
// each time and compares its bytes, so a journal rewritten during the apply is noticed. Files that
// fail to read or validate are not entered and are judged anew each time.
thread_local std::unordered_map<std::string, ReadJournal> journals_read_in_this_apply;

// Pruning needs no more than the outline, the scan hands out unfinished journals whole, and the
// check against a stored version compares every step and so needs the whole in any case.
enum class Wanted { outline, whole_if_unfinished, whole };

// A valid journal file's status and times, with the journal itself as `wanted`.
lib::Result<JournalRead> load_valid(const fs::path& path, Wanted wanted) {
  auto bytes = lib::read_file_shared(path, kStoredDocumentCap);
  if (!bytes) return lib::Unexpected(bytes.error());
  const auto whole_wanted = [&](S status) {
    return wanted == Wanted::whole || (wanted == Wanted::whole_if_unfinished && !is_finished(status));
  };
  const bool in_apply = lib::WorkMemo::active();
  ReadJournal* known = nullptr;
  if (in_apply) {
    const auto at = journals_read_in_this_apply.find(path.native());
    // The same buffer is equal without looking at its content; otherwise the bytes are compared.
    // If they differ, `known` stays null and the entry is replaced at the end.
    if (at != journals_read_in_this_apply.end() && (at->second.bytes == *bytes || *at->second.bytes == **bytes)) known = &at->second;
  }
  // An entry made from an outline has no `whole`. It answers for a finished journal, but when an
  // unfinished one is wanted whole the work goes on below.
  if (known != nullptr && (known->read.whole || !whole_wanted(known->read.status))) return known->read;
  std::optional<JournalRead> read;
  if (known != nullptr) {
    // These bytes passed validation when the entry was made, so the outline is not read again;
    // only the full parse can still follow.
    read = known->read;
  } else if (auto outline = read_journal_directly<JournalOutline>(**bytes); outline && !whole_wanted(outline->status)) {
    if (auto ok = validate_journal(*outline); !ok) return lib::Unexpected(ok.error());
    read = JournalRead{outline->status, outline->updated_at, nullptr};
  }
  // Reached with nothing read when the direct pass did not fit the text or the whole is wanted,
  // and with an outline's result when a known entry lacks the whole that is now asked for.
  if (!read || whole_wanted(read->status)) {
    auto journal = parse_transaction_journal(**bytes);
    if (!journal) return lib::Unexpected(journal.error());
    if (auto ok = validate_journal(*journal); !ok) return lib::Unexpected(ok.error());
    auto whole = std::make_shared<const TransactionJournal>(std::move(*journal));
    // Braced initialisers are evaluated from left to right, so the status and the time are taken
    // before the pointer is moved away.
    read = JournalRead{whole->status, whole->updated_at, std::move(whole)};
  }
  if (in_apply) {
    if (known != nullptr) {
      known->read = *read;
    } else {
      // The clearing is registered when the first entry goes in, once for each filling of the map,
      // so that nothing is carried from one apply into the next.
      if (journals_read_in_this_apply.empty()) lib::WorkMemo::at_end([] { journals_read_in_this_apply.clear(); });
      journals_read_in_this_apply[path.native()] = ReadJournal{std::move(*bytes), *read};
    }
  }
  return std::move(*read);
}

}  // namespace

std::string_view transaction_status_name(TransactionStatus status) { return kStatusNames[static_cast<std::size_t>(status)]; }
std::string_view transaction_status_display(TransactionStatus status) {
  return kStatusDisplay[static_cast<std::size_t>(status)];
}
std::string_view transaction_step_status_name(TransactionStepStatus status) {
  return kStepStatusNames[static_cast<std::size_t>(status)];
}
// The statuses that status_transition_allowed lets no journal leave. The scan passes over these
// journals, and pruning may delete only these.
bool is_finished(TransactionStatus status) {
  return status == S::committed || status == S::rolled_back || status == S::abandoned;
}
// An applying step counts as begun because its file may or may not have been written yet;
// finish_rollback therefore insists that it be rolled back like an applied one.
bool is_begun(TransactionStepStatus status) { return status == St::applying || status == St::applied; }

// Makes the journal in memory only. Validation runs with the status prepared, so the steps handed
// in must all be pending, with distinct paths and well-formed fingerprints.
lib::Result<TransactionJournal> new_transaction_journal(const lib::Uuid& snapshot_id, std::vector<TransactionStep> steps) {
  TransactionJournal j;
  j.id = lib::new_uuid_v4();
  j.snapshot_id = snapshot_id;
  j.created_at = lib::now_utc();
  j.updated_at = j.created_at;
  j.status = S::prepared;
  j.steps = std::move(steps);
  if (auto ok = validate_transaction_journal(j); !ok) return lib::Unexpected(ok.error());
  return j;
}

namespace {

// Runs over a full journal or an outline alike, so both are held to the same rules. The header
// comes first, since the other rules are those of the one schema version it accepts.
template <class Journal>
lib::Result<void> validate_journal(const Journal& journal) {
  if (auto ok = check_document_header(journal.header, StoredDocumentKind::transaction_journal); !ok) return ok;
  // Every store checks the journal: a change's few steps are compared with each other, not hashed.
  constexpr std::size_t kFewSteps = 32;
  const bool few = journal.steps.size() <= kFewSteps;
  // Holds views of the steps' own path texts, which stay put because the journal is not changed
  // during the call.
  std::unordered_set<std::string_view> seen;
  if (!few) seen.reserve(journal.steps.size());
  for (std::size_t i = 0; i < journal.steps.size(); ++i) {
    // Up to 32 steps, each path is compared with those before it, at most 496 comparisons; beyond
    // that the set tells a repeat by an insertion that adds nothing.
    const std::string_view path = path_bytes(journal.steps[i].path);
    const bool repeated =
        few ? std::any_of(journal.steps.begin(), journal.steps.begin() + static_cast<std::ptrdiff_t>(i),
                          [&](const auto& earlier) { return path_bytes(earlier.path) == path; })
            : !seen.insert(path).second;
    if (repeated) return refuse("transaction contains a duplicate path");
    if (auto ok = check_fingerprint_text(journal.steps[i].expected_before_fingerprint); !ok) return ok;
    if (auto ok = check_fingerprint_text(journal.steps[i].desired_fingerprint); !ok) return ok;
  }
  // A loop of its own, so that a repeated path or a bad fingerprint in any step is reported before
  // a status that does not fit.
  for (const auto& step : journal.steps) {
    if (!step_fits(journal.status, step.status)) return refuse("transaction status and step statuses are inconsistent");
  }
  return {};
}

}  // namespace

lib::Result<void> validate_transaction_journal(const TransactionJournal& journal) { return validate_journal(journal); }

fs::path journal_file_path(const fs::path& journal_folder, const lib::Uuid& id) {
  return journal_folder / (lib::format_uuid(id) + ".json");
}

namespace {

// Optional members are left out instead of being written as null, and an empty `created_folders`
// is left out too; the readers take absence the same way. An empty `route` is still written, as
// [], because it differs from having none. One path that is not UTF-8 fails the whole step.
lib::Result<Json> step_json(const TransactionStep& step) {
  auto path = path_json_text(step.path);
  if (!path) return lib::Unexpected(path.error());
  Json s = Json::object();
  s["path"] = *path;
  s["expected_before_fingerprint"] = step.expected_before_fingerprint;
  s["desired_fingerprint"] = step.desired_fingerprint;
  s["status"] = transaction_step_status_name(step.status);
  if (step.via) {
    auto via = path_json_text(*step.via);
    if (!via) return lib::Unexpected(via.error());
    s["via"] = *via;
  }
  if (step.route) {
    Json route = Json::array();
    for (const auto& hop : *step.route) {
      auto link = path_json_text(hop.link);
      if (!link) return lib::Unexpected(link.error());
      auto target = path_json_text(hop.target);
      if (!target) return lib::Unexpected(target.error());
      Json h = Json::object();
      h["link"] = *link;
      h["target"] = *target;
      route.push_back(std::move(h));
    }
    s["route"] = std::move(route);
  }
  if (!step.created_folders.empty()) {
    Json folders = Json::array();
    for (const auto& f : step.created_folders) {
      auto text = path_json_text(f);
      if (!text) return lib::Unexpected(text.error());
      folders.push_back(*text);
    }
    s["created_folders"] = std::move(folders);
  }
  return s;
}

// std::filesystem::path compares element by element, so "a//b" equals "a/b" although their texts
// differ. A stored text may be used again only where the bytes are the same.
bool same_bytes(const fs::path& a, const fs::path& b) { return a.native() == b.native(); }

// Equal in every member but the status as the journal writes them (paths byte for byte, not as
// path compares them).
bool same_but_status(const TransactionStep& a, const TransactionStep& b) {
  // Presence and counts are settled here, before the loops below index both steps with the same
  // `i`. A member added to TransactionStep must be compared in this function too, or a text
  // written for another value would be used again.
  if (!same_bytes(a.path, b.path) || a.expected_before_fingerprint != b.expected_before_fingerprint ||
      a.desired_fingerprint != b.desired_fingerprint || a.via.has_value() != b.via.has_value() ||
      (a.via && !same_bytes(*a.via, *b.via)) || a.route.has_value() != b.route.has_value() ||
      a.created_folders.size() != b.created_folders.size())
    return false;
  if (a.route) {
    if (a.route->size() != b.route->size()) return false;
    for (std::size_t i = 0; i < a.route->size(); ++i)
      if (!same_bytes((*a.route)[i].link, (*b.route)[i].link) || !same_bytes((*a.route)[i].target, (*b.route)[i].target))
        return false;
  }
  for (std::size_t i = 0; i < a.created_folders.size(); ++i)
    if (!same_bytes(a.created_folders[i], b.created_folders[i])) return false;
  return true;
}

// Within one apply (while a WorkMemo is active) every store writes the whole journal, of which
// at most one step changed since the last: each step's text is written once for each form it
// takes, and used again only for a step equal to it in every member. A step that differs from
// a known one only in its status takes that text with the other status. Steps are looked for
// among those known at the same place in their journal.
struct StepForms {
  TransactionStep step;  // its status aside
  // One text for each step status, indexed by its value and filled as the statuses come up.
  std::array<std::optional<std::string>, kStepStatusNames.size()> texts;
  // One position serves all the texts, since they are equal up to the status.
  std::size_t status_at = 0;  // the status value's opening quote in each text
};
// The outer index is the step's place in its journal, the inner list the differing steps seen at
// that place.
thread_local std::vector<std::vector<StepForms>> step_texts_in_this_apply;

// The status member's line in a step's text: no value holds a raw line break, and members of
// the step's own links stand deeper.
constexpr std::string_view kStatusLine = "\n      \"status\": ";

// Appends the text of the step standing at `place` as it stands in the journal's "steps" (two
// levels deep).
lib::Result<void> append_step_text(std::string& out, const TransactionStep& step, std::size_t place) {
  // Bounds on the memory held: a step beyond these places, or a ninth form at one place, is still
  // written correctly but formatted afresh each time.
  constexpr std::size_t kMostPlaces = 4096, kMostFormsAtAPlace = 8;
  const auto status = static_cast<std::size_t>(step.status);
  StepForms* forms = nullptr;
  if (place < step_texts_in_this_apply.size())
    for (auto& known : step_texts_in_this_apply[place])
      if (same_but_status(known.step, step)) {
        forms = &known;
        break;
      }
  if (forms != nullptr && forms->texts[status]) {
    out.append(*forms->texts[status]);
    return {};
  }
  std::string text;
  std::size_t status_at = 0;
  const std::string* other = nullptr;
  // Any text already made will do as a model, because the texts of one form differ in nothing but
  // the status.
  if (forms != nullptr)
    for (const auto& t : forms->texts)
      if (t) other = &*t;
  if (other != nullptr) {
    // Splices the new status in: everything up to the opening quote, the new name in quotes, then
    // what follows the old closing quote. A step going from pending to applying thus swaps
    // "pending" for "applying" and keeps every other byte. The next quote does end the old name,
    // as no status name contains one.
    status_at = forms->status_at;
    text.append(*other, 0, status_at);
    pj::append_string(text, transaction_step_status_name(step.status));
    text.append(*other, other->find('"', status_at + 1) + 1);
  } else {
    auto json = step_json(step);
    if (!json) return lib::Unexpected(json.error());
    pj::append_pretty(text, *json, 2);
    // The search pattern ends with the space after the colon, so adding its length gives the
    // position of the opening quote.
    status_at = text.find(kStatusLine) + kStatusLine.size();
  }
  out.append(text);
  // Only now is a new form entered, after the text was made, so a step that failed to format
  // leaves nothing behind. When the place already holds its eight forms, `forms` stays null and
  // the text is not kept.
  if (forms == nullptr && place < kMostPlaces) {
    if (step_texts_in_this_apply.empty()) lib::WorkMemo::at_end([] { step_texts_in_this_apply.clear(); });
    if (step_texts_in_this_apply.size() <= place) step_texts_in_this_apply.resize(place + 1);
    auto& here = step_texts_in_this_apply[place];
    if (here.size() < kMostFormsAtAPlace) forms = &here.emplace_back(StepForms{step, {}, status_at});
  }
  // The text was appended to `out` before this move empties it.
  if (forms != nullptr) forms->texts[status] = std::move(text);
  return {};
}

// The document's members before "updated_at" as write_pretty writes them (without the closing
// line), kept for the journal they were written for while a WorkMemo is active.
struct HeadText {
  // The members that head_text compares before using the text again. "updated_at" is not among
  // them, since it changes from store to store and is written separately.
  StoredDocumentHeader header;
  lib::Uuid id;
  lib::Uuid snapshot_id;
  lib::Timestamp created_at;
  std::string text;
};
thread_local std::optional<HeadText> head_text_in_this_apply;

// Both ways of serializing take their first members from here, so these cannot drift apart.
Json head_json(const TransactionJournal& journal) {
  Json doc = Json::object();
  write_document_header(doc, journal.header);
  doc["id"] = lib::format_uuid(journal.id);
  doc["snapshot_id"] = lib::format_uuid(journal.snapshot_id);
  doc["created_at"] = lib::format_rfc3339_z(journal.created_at);
  return doc;
}

// The length of the text stored last: the next store's is about the same.
thread_local std::size_t last_text_size_in_this_apply = 0;

// The reference points into the memo and holds until head_text is called for another journal or
// the memo ends. The text lacks its closing line so that the caller can go on with a comma and
// further members.
const std::string& head_text(const TransactionJournal& journal) {
  auto& known = head_text_in_this_apply;
  if (known && known->header == journal.header && known->id == journal.id && known->snapshot_id == journal.snapshot_id &&
      known->created_at == journal.created_at)
    return known->text;
  std::string text = pj::write_pretty(head_json(journal));
  text.resize(text.size() - 2);  // "\n}"
  // The memo is empty only at its first use within an apply, so the clean-up is registered once; a
  // later journal merely replaces the content.
  if (!known) lib::WorkMemo::at_end([] {
    head_text_in_this_apply.reset();
    last_text_size_in_this_apply = 0;
  });
  known = HeadText{journal.header, journal.id, journal.snapshot_id, journal.created_at, std::move(text)};
  return known->text;
}

}  // namespace

lib::Result<std::string> serialize_transaction_journal(const TransactionJournal& journal) {
  // Both branches must give the same text for the same journal: a change in the order or layout of
  // members in one has to be made in the other.
  if (lib::WorkMemo::active()) {
    // Laid out as write_pretty lays the document out: the members up to "created_at" once per
    // journal, then the time, the status and the steps' texts.
    const std::string& head = head_text(journal);
    std::string text;
    // The size of the previous text is a guess that spares regrowing the buffer; for the first
    // store the head's length stands in. The 64 bytes on top leave room for a slightly longer
    // text, and a wrong guess costs only a reallocation.
    text.reserve(std::max(last_text_size_in_this_apply, head.size()) + 64);
    text.append(head);
    text.append(",\n  \"updated_at\": ");
    pj::append_string(text, lib::format_rfc3339_z(journal.updated_at));
    text.append(",\n  \"status\": ");
    pj::append_string(text, transaction_status_name(journal.status));
    text.append(",\n  \"steps\": [");
    for (std::size_t i = 0; i < journal.steps.size(); ++i) {
      text.append(i == 0 ? "\n    " : ",\n    ");
      if (auto ok = append_step_text(text, journal.steps[i], i); !ok) return lib::Unexpected(ok.error());
    }
    // An empty list closes on its own line as "steps": [], while a filled one puts the bracket on
    // a line of its own, two spaces deep, as the pretty form does.
    text.append(journal.steps.empty() ? "]\n}" : "\n  ]\n}");
    last_text_size_in_this_apply = text.size();
    return text;
  }
  Json doc = head_json(journal);
  doc["updated_at"] = lib::format_rfc3339_z(journal.updated_at);
  doc["status"] = transaction_status_name(journal.status);
  Json steps = Json::array();
  for (const auto& step : journal.steps) {
    auto s = step_json(step);
    if (!s) return lib::Unexpected(s.error());
    steps.push_back(std::move(*s));
  }
  doc["steps"] = std::move(steps);
  return pj::write_pretty(doc);
}

namespace {

template <class E, std::size_t N>
bool read_name(pj::Reader& in, std::string& text, const std::array<std::string_view, N>& names, E& out) {
  // A wrong type or an unknown name only ends the direct pass; the wording of the error comes from
  // the tree's reading afterwards.
  if (!in.string(text)) return false;
  for (std::size_t i = 0; i < N; ++i)
    if (text == names[i]) {
      out = static_cast<E>(i);
      return true;
    }
  return false;
}

// A text member: decoded into `out`, or for an outline, seen where it stands in the journal.
bool read_text(pj::Reader& in, std::string& out) { return in.string(out); }
bool read_text(pj::Reader& in, OutlineText& out) {
  // Room for a decoded text, shared by all calls on this thread and overwritten by later ones.
  thread_local std::string decoded;
  if (!in.text_view(out.text, decoded)) return false;
  // A view that starts at the buffer was decoded, not seen in place. It gets a copy of its own, as
  // the next text would overwrite it; a view into the journal's bytes is left alone.
  if (!decoded.empty() && out.text.data() == decoded.data()) {
    out.decoded = std::make_unique<const std::string>(decoded);
    out.text = *out.decoded;
  }
  return true;
}

// A path member, read through `text`.
template <class Path>
bool read_path(pj::Reader& in, std::string& text, unsigned& seen, unsigned member, Path& out) {
  // `member` is the bit this path has in `seen`; a repeated member ends the direct pass.
  if (!pj::first_member(seen, member)) return false;
  if constexpr (std::is_same_v<Path, OutlineText>) {
    return read_text(in, out);
  } else if constexpr (std::is_same_v<Path, DroppedPath>) {
    std::string_view dropped;
    // The value still has to be read as a text, both to move past it and to refuse another type,
    // though nothing of it is kept.
    return in.text_view(dropped, text);
  } else {
    if (!in.string(text)) return false;
    out = text;
    return true;
  }
}

template <class Step>
bool read_step(pj::Reader& in, std::string& text, Step& step) {
  // The required members have the bits 1, 2, 4 and 8, the optional ones 16, 32 and 64.
  unsigned seen = 0;
  const bool read = in.object([&](const std::string& key_text) {
    const std::string_view key = key_text;
    if (key == "path") return read_path(in, text, seen, 1, step.path);
    if (key == "expected_before_fingerprint") return pj::first_member(seen, 2) && read_text(in, step.expected_before_fingerprint);
    if (key == "desired_fingerprint") return pj::first_member(seen, 4) && read_text(in, step.desired_fingerprint);
    if (key == "status") return pj::first_member(seen, 8) && read_name(in, text, kStepStatusNames, step.status);
    // The optional is filled before the value is read. That does no harm on failure, because the
    // whole journal under construction is then dropped.
    if (key == "via") return read_path(in, text, seen, 16, step.via.emplace());
    if (key == "route") {
      if (!pj::first_member(seen, 32)) return false;
      auto& route = step.route.emplace();
      return in.array([&] {
        typename std::remove_reference_t<decltype(route)>::value_type hop;
        unsigned hop_seen = 0;
        const bool hop_read = in.object([&](const std::string& hop_key_text) {
          const std::string_view hop_key = hop_key_text;
          if (hop_key == "link") return read_path(in, text, hop_seen, 1, hop.link);
          if (hop_key == "target") return read_path(in, text, hop_seen, 2, hop.target);
          return false;
        });
        // A link and its target count only as a pair: bits 1 and 2 together make 3.
        if (!hop_read || hop_seen != 3) return false;
        route.push_back(std::move(hop));
        return true;
      });
    }
    if (key == "created_folders") {
      if (!pj::first_member(seen, 64)) return false;
      return in.array([&] {
        if (!in.string(text)) return false;
        step.created_folders.emplace_back(text);
        return true;
      });
    }
    return false;
  });
  // Only the four required bits are looked at. A step with a `via` ends with 31 and is taken;
  // without its status it has 23, of which 7 remains under the mask, and it is refused.
  return read && (seen & 15) == 15;
}

// The journal read from its text without building a tree, for a text of the journal's own
// shape: every object holds only the members a journal has, each once and of its type, and
// every value reads. Nothing for any other text; the tree's reading then gives its answer.
template <class Journal>
std::optional<Journal> read_journal_directly(std::string_view text) {
  pj::Reader in(text);
  Journal j;
  // One buffer for the texts of the whole pass, handed down to the header and step readers. Its
  // content lasts only until the next read, so each value is converted or copied at once.
  std::string value;
  unsigned seen = 0;
  const auto read_uuid = [&](lib::Uuid& out) {
    if (!in.string(value)) return false;
    auto id = lib::parse_uuid(value);
    if (!id) return false;
    out = *id;
    return true;
  };
  const auto read_time = [&](lib::Timestamp& out) {
    if (!in.string(value)) return false;
    auto t = lib::parse_rfc3339(value);
    if (!t) return false;
    out = *t;
    return true;
  };
  const bool read = in.object([&](const std::string& key_text) {
    const std::string_view key = key_text;
    if (key == "header") return pj::first_member(seen, 1) && read_document_header_directly(in, value, j.header);
    if (key == "id") return pj::first_member(seen, 2) && read_uuid(j.id);
    if (key == "snapshot_id") return pj::first_member(seen, 4) && read_uuid(j.snapshot_id);
    if (key == "created_at") return pj::first_member(seen, 8) && read_time(j.created_at);
    if (key == "updated_at") return pj::first_member(seen, 16) && read_time(j.updated_at);
    if (key == "status") return pj::first_member(seen, 32) && read_name(in, value, kStatusNames, j.status);
    if (key == "steps") {
      if (!pj::first_member(seen, 64)) return false;
      return in.array([&] {
        typename decltype(j.steps)::value_type step;
        if (!read_step(in, value, step)) return false;
        j.steps.push_back(std::move(step));
        return true;
      });
    }
    // An unknown member is no error in a journal, but it ends the direct pass; the tree's reading
    // then ignores it.
    return false;
  });
  // Seven members with the bits 1 to 64 add up to 127, so each must have been there.
  if (!read || seen != 127 || !in.finish()) return std::nullopt;
  return j;
}

}  // namespace

// The direct pass decides only how fast a journal is read: what it declines is read again from the
// start as a tree, which also gives the error messages. A member added to the journal must be
// known to both, or the direct pass would decline each text that has it.
lib::Result<TransactionJournal> parse_transaction_journal(std::string_view text) {
  if (auto direct = read_journal_directly<TransactionJournal>(text)) return std::move(*direct);
  auto doc = parse_stored_document(text, "TransactionJournal");
  if (!doc) return lib::Unexpected(doc.error());
  TransactionJournal j;
  auto header = require_member(*doc, "header");
  if (!header) return lib::Unexpected(header.error());
  auto h = read_document_header(**header);
  if (!h) return lib::Unexpected(h.error());
  j.header = *h;
  auto id = read_uuid_member(*doc, "id");
  if (!id) return lib::Unexpected(id.error());
  j.id = *id;
  auto sid = read_uuid_member(*doc, "snapshot_id");
  if (!sid) return lib::Unexpected(sid.error());
  j.snapshot_id = *sid;
  auto created = read_time_member(*doc, "created_at");
  if (!created) return lib::Unexpected(created.error());
  j.created_at = *created;
  auto updated = read_time_member(*doc, "updated_at");
  if (!updated) return lib::Unexpected(updated.error());
  j.updated_at = *updated;
  auto status = read_enum<S>(*doc, "status", kStatusNames);
  if (!status) return lib::Unexpected(status.error());
  j.status = *status;
  auto steps = require_member(*doc, "steps");
  if (!steps) return lib::Unexpected(steps.error());
  if (!(*steps)->is_array()) return malformed(pj::invalid_type(**steps, "a sequence"));
  for (const auto& item : **steps) {
    if (!item.is_object()) return malformed(pj::invalid_type(item, "struct TransactionStep"));
    TransactionStep step;
    auto path = read_text_member(item, "path");
    if (!path) return lib::Unexpected(path.error());
    step.path = *path;
    auto before = read_text_member(item, "expected_before_fingerprint");
    if (!before) return lib::Unexpected(before.error());
    step.expected_before_fingerprint = std::move(*before);
    auto desired = read_text_member(item, "desired_fingerprint");
    if (!desired) return lib::Unexpected(desired.error());
    step.desired_fingerprint = std::move(*desired);
    auto st = read_enum<St>(item, "status", kStepStatusNames);
    if (!st) return lib::Unexpected(st.error());
    step.status = *st;
    // Here a `via` that is present must be a text, so null is refused; having none is told by
    // absence alone.
    if (pj::find_member(item, "via")) {
      auto via = read_text_member(item, "via");
      if (!via) return lib::Unexpected(via.error());
      step.via = fs::path(*via);
    }
    if (const Json* route = pj::find_member(item, "route")) {
      if (!route->is_array()) return malformed(pj::invalid_type(*route, "a sequence"));
      // Filled before the loop, so that an empty list gives an empty route and not a missing one.
      // The comparison with a stored version tells the two apart.
      step.route.emplace();
      for (const auto& h : *route) {
        if (!h.is_object()) return malformed(pj::invalid_type(h, "struct RouteLink"));
        auto link = read_text_member(h, "link");
        if (!link) return lib::Unexpected(link.error());
        auto target = read_text_member(h, "target");
        if (!target) return lib::Unexpected(target.error());
        step.route->push_back({fs::path(*link), fs::path(*target)});
      }
    }
    // Absence leaves the list empty, which matches step_json leaving out an empty one.
    if (const Json* folders = pj::find_member(item, "created_folders")) {
      if (!folders->is_array()) return malformed(pj::invalid_type(*folders, "a sequence"));
      for (const auto& f : *folders) {
        if (!f.is_string()) return malformed(pj::invalid_type(f, "a string"));
        step.created_folders.emplace_back(f.get<std::string>());
      }
    }
    j.steps.push_back(std::move(step));
  }
  return j;
}

// Gives the journal as parsed, without the rules of validate_transaction_journal; a caller that
// depends on unique paths or fitting statuses has to run that itself.
lib::Result<TransactionJournal> load_transaction_journal(const fs::path& path) {
  auto bytes = lib::read_file_shared(path, kStoredDocumentCap);
  if (!bytes) return lib::Unexpected(bytes.error());
  return parse_transaction_journal(**bytes);
}

namespace {

// The journal stored last, as it was written, and the status of its file right after: a store
// that finds that very file on disk compares with it instead of reading and parsing it again.
struct LastStored {
  // Held while the other members are read or changed, since this record is shared by all threads,
  // unlike the memos above.
  std::mutex guard;
  fs::path file;
  lib::FileStamp stamp;
  // Empty until a first store succeeds, and again when the file's status could not be read after
  // one.
  std::optional<TransactionJournal> journal;
};
LastStored& last_stored() {
  static LastStored last;
  return last;
}

// Makes `kept` equal to `journal` in every member; of the steps only those that differ are
// copied again (a store changes one step at most).
void keep_copy(TransactionJournal& kept, const TransactionJournal& journal) {
  // Every member has to be carried over: one left out would keep an older value, and the next
  // store would be compared with that.
  kept.header = journal.header;
  kept.id = journal.id;
  kept.snapshot_id = journal.snapshot_id;
  kept.created_at = journal.created_at;
  kept.updated_at = journal.updated_at;
  kept.status = journal.status;
  // Another number of steps means another journal, whose steps are taken over whole; matching them
  // by place would run past an end.
  if (kept.steps.size() != journal.steps.size()) {
    kept.steps = journal.steps;
    return;
  }
  for (std::size_t i = 0; i < journal.steps.size(); ++i) {
    // Equal in all else, the step needs only its status set, which spares copying its paths and
    // fingerprints.
    if (same_but_status(kept.steps[i], journal.steps[i])) kept.steps[i].status = journal.steps[i].status;
    else kept.steps[i] = journal.steps[i];
  }
}

// Must follow a write that succeeded, as it ties the journal in memory to the file as it stands
// now.
void remember_stored(const fs::path& file, const TransactionJournal& journal) {
  auto& last = last_stored();
  const std::lock_guard lock(last.guard);
  const auto stamp = lib::file_stamp(file);
  // Without a stamp there is no telling whether the file is still the one written, so the copy is
  // dropped and the next store reads the file.
  if (!stamp) return last.journal.reset();
  if (last.file.native() != file.native()) last.file = file;
  last.stamp = *stamp;
  if (last.journal) keep_copy(*last.journal, journal);
  else last.journal = journal;
}

// The checks of a store against the stored version: immutable fields and allowed transitions.
lib::Result<void> check_against_stored(const TransactionJournal& stored, const TransactionJournal& journal) {
  // "updated_at" is left out on purpose, as each status change sets it. The step counts are
  // compared here because the loop below indexes both lists.
  if (stored.id != journal.id || stored.snapshot_id != journal.snapshot_id || stored.created_at != journal.created_at ||
      stored.steps.size() != journal.steps.size()) {
    return refuse("immutable transaction fields changed");
  }
  // The comparison is with the last stored status, not the last one in memory. A journal stored as
  // prepared and next saved as committed is refused, though each move in memory was allowed;
  // applying has to be stored in between.
  if (!status_transition_allowed(stored.status, journal.status)) return refuse("invalid transaction status transition");
  for (std::size_t i = 0; i < journal.steps.size(); ++i) {
    // Steps are matched by their place, so the same steps in another order count as changed.
    const auto& old_step = stored.steps[i];
    const auto& new_step = journal.steps[i];
    // The same bytes are the same fields; only texts that differ are compared as paths.
    if (!same_but_status(old_step, new_step) && (old_step.path != new_step.path || old_step.expected_before_fingerprint != new_step.expected_before_fingerprint ||
        old_step.desired_fingerprint != new_step.desired_fingerprint || old_step.via != new_step.via ||
        old_step.route != new_step.route || old_step.created_folders != new_step.created_folders)) {
      return refuse("immutable transaction step fields changed");
    }
    // As with the journal's status, a step stored as pending cannot be saved as applied: its
    // applying has to be stored first, which leaves a trace on disk of a step begun but not
    // finished.
    if (!step_transition_allowed(old_step.status, new_step.status)) return refuse("invalid transaction step transition");
  }
  return {};
}

// Checks `journal` against the version stored in `file` (whose status was just read as `now`):
// the one stored last while the file is still the one written then, else what the file holds.
lib::Result<void> check_against_stored_file(const fs::path& file, const lib::FileStamp& now,
                                            const TransactionJournal& journal) {
  {
    auto& last = last_stored();
    const std::lock_guard lock(last.guard);
    // Needs the same file and an equal stamp. If the file was replaced since, or another journal
    // was stored last, the copy is passed over and the file itself is read.
    if (last.journal && last.file.native() == file.native() && now == last.stamp)
      return check_against_stored(*last.journal, journal);
  }
  // Asking for the whole is what guarantees that `whole` is set below. A stored file that cannot
  // be read or is not valid stops the store, so it is not overwritten.
  auto stored = load_valid(file, Wanted::whole);
  if (!stored) return lib::Unexpected(stored.error());
  return check_against_stored(*stored->whole, journal);
}

}  // namespace

namespace {

// A change stores its journal some twenty times over: its file's path is made once for the
// folder and id it was made for.
const fs::path& stored_journal_path(const fs::path& journal_folder, const lib::Uuid& id) {
  struct Made {
    std::string folder;
    lib::Uuid id;
    fs::path file;
  };
  // One entry for each thread, made anew when the folder or the id differs. The reference returned
  // holds until the next such call on the thread.
  thread_local std::optional<Made> made;
  if (!made || made->id != id || made->folder != journal_folder.native())
    made = Made{journal_folder.native(), id, journal_file_path(journal_folder, id)};
  return made->file;
}

}  // namespace

// Validates before the disk is touched, then either creates the file or replaces it. A refused
// journal leaves the stored version as it was.
lib::Result<void> save_transaction_journal(const TransactionJournal& journal, const fs::path& journal_folder) {
  if (auto ok = validate_transaction_journal(journal); !ok) return ok;
  const fs::path& file = stored_journal_path(journal_folder, journal.id);
  // One status query tells both whether the file is there and whether it is the one stored last.
  const auto stamp = lib::file_stamp(file);
  // With no file there is no earlier version to compare with, so any valid journal may be the
  // first one stored, whatever its status.
  if (!stamp) {
    auto text = serialize_transaction_journal(journal);
    if (!text) return lib::Unexpected(text.error());
    auto written = lib::atomic_write_new(file, *text);
    if (written) remember_stored(file, journal);
    return written;
  }
  // Has to come before the write, which would destroy the version it is compared with.
  if (auto ok = check_against_stored_file(file, *stamp, journal); !ok) return ok;
  auto text = serialize_transaction_journal(journal);
  if (!text) return lib::Unexpected(text.error());
  auto written = lib::atomic_write(file, *text);
  // Only after success. When a write fails the earlier copy stays, and its stamp decides at the
  // next store whether it still describes the file.
  if (written) remember_stored(file, journal);
  return written;
}

// The gate at the head of most status functions. The message uses the display names, such as
// "expected transaction status Applying, got Prepared".
lib::Result<void> expect_transaction_status(const TransactionJournal& journal, TransactionStatus expected) {
  if (journal.status != expected) {
    return refuse(fmt::format("expected transaction status {}, got {}", transaction_status_display(expected),
                              transaction_status_display(journal.status)));
  }
  return {};
}

// The pointer goes into `steps` and is valid only while that list is not resized or replaced.
// Finding no step is an error, not a null pointer.
lib::Result<TransactionStep*> find_transaction_step(TransactionJournal& journal, const fs::path& path) {
  for (auto& step : journal.steps) {
    if (step.path == path) return &step;
  }
  return refuse("transaction step not found");
}

lib::Result<void> begin_applying(TransactionJournal& journal) {
  if (auto ok = expect_transaction_status(journal, S::prepared); !ok) return ok;
  journal.status = S::applying;
  stamp(journal);
  return {};
}

lib::Result<void> mark_step_applying(TransactionJournal& journal, const fs::path& path) {
  return move_step(journal, path, St::pending, St::applying);
}

lib::Result<void> mark_step_applied(TransactionJournal& journal, const fs::path& path) {
  return move_step(journal, path, St::applying, St::applied);
}

lib::Result<void> commit_journal(TransactionJournal& journal) {
  if (auto ok = expect_transaction_status(journal, S::applying); !ok) return ok;
  // All steps are checked before the status is touched, so a refusal leaves the journal unchanged.
  // A journal without steps passes and can be committed right after begin_applying.
  for (const auto& step : journal.steps) {
    if (step.status != St::applied) return refuse("cannot commit before every transaction step is applied");
  }
  journal.status = S::committed;
  stamp(journal);
  return {};
}

// A journal already in rollback_required is accepted, so a rollback can be taken up again;
// finished ones are refused. The steps keep their statuses, which tell mark_step_rolled_back which
// of them were begun.
lib::Result<void> require_rollback(TransactionJournal& journal) {
  if (journal.status != S::prepared && journal.status != S::applying && journal.status != S::rollback_required) {
    return refuse("invalid transition to rollback_required");
  }
  journal.status = S::rollback_required;
  stamp(journal);
  return {};
}

lib::Result<void> mark_step_rolled_back(TransactionJournal& journal, const fs::path& path) {
  if (auto ok = expect_transaction_status(journal, S::rollback_required); !ok) return ok;
  auto step = find_transaction_step(journal, path);
  if (!step) return lib::Unexpected(step.error());
  // Unlike move_step this takes several starting points: applying, applied, and rolled_back
  // itself, so repeating the call for a step already restored succeeds. A pending step has nothing
  // to undo.
  if ((*step)->status == St::pending) return refuse("only begun transaction steps can be rolled back");
  (*step)->status = St::rolled_back;
  stamp(journal);
  return {};
}

lib::Result<void> finish_rollback(TransactionJournal& journal) {
  if (auto ok = expect_transaction_status(journal, S::rollback_required); !ok) return ok;
  // Pending steps may stay as they are. Of three steps applied, applying and pending, the first
  // two must be marked rolled back and the third is left alone; step_fits admits just that mix for
  // rolled_back.
  for (const auto& step : journal.steps) {
    if (is_begun(step.status)) return refuse("cannot finish rollback while a begun step is not restored");
  }
  journal.status = S::rolled_back;
  stamp(journal);
  return {};
}

// Collects the unfinished journals. A missing folder gives an empty result, and a file that cannot
// be read or is not valid is listed with its reason instead of failing the scan, so one bad file
// does not hide the others.
lib::Result<JournalScan> scan_transaction_journals(const fs::path& journal_folder) {
  auto entries = list_folder(journal_folder);
  if (!entries) return lib::Unexpected(entries.error());
  JournalScan scan;
  if (!*entries) return scan;
  for (const auto& path : **entries) {
    if (!has_json_extension(path)) continue;
    auto journal = load_valid(path, Wanted::whole_if_unfinished);
    if (!journal) {
      scan.unreadable.push_back({path, lib::describe_app_error(journal.error())});
      continue;
    }
    // `whole` is set whenever the status is unfinished, because that is what was asked of
    // load_valid. The journal is copied, as the memo may share it.
    if (!is_finished(journal->status)) scan.journals.push_back(*journal->whole);
  }
  // Oldest first, with journals of the same time in listing order.
  std::stable_sort(scan.journals.begin(), scan.journals.end(),
                   [](const auto& a, const auto& b) { return a.created_at < b.created_at; });
  // The folder is listed in no particular order; sorting by path makes the report repeatable.
  std::sort(scan.unreadable.begin(), scan.unreadable.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return scan;
}

// Deletes finished journals beyond the 50 updated last and returns how many went. With 53 finished
// ones, the places 50 to 52 are deleted and the result is 3.
lib::Result<std::size_t> prune_finished_journals(const fs::path& journal_folder) {
  auto entries = list_folder(journal_folder);
  if (!entries) return lib::Unexpected(entries.error());
  if (!*entries) return std::size_t{0};
  std::vector<std::pair<lib::Timestamp, fs::path>> finished;
  for (const auto& path : **entries) {
    if (!has_json_extension(path)) continue;
    auto journal = load_valid(path, Wanted::outline);
    // A journal that is unfinished or cannot be judged is passed over: it is neither deleted nor
    // counted among the 50.
    if (!journal || !is_finished(journal->status)) continue;
    finished.emplace_back(journal->updated_at, path);
  }
  // Newest first, so that the ones to keep stand at the front.
  std::stable_sort(finished.begin(), finished.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  constexpr std::size_t kKeep = 50;
  std::size_t deleted = 0;
  for (std::size_t i = kKeep; i < finished.size(); ++i) {
    // The first failure ends the pruning and its error replaces the count, though files deleted
    // before it are gone. A later call starts from the folder as it then is.
    if (::unlink(finished[i].second.c_str()) != 0) return lib::Unexpected(lib::AppError::from_errno(errno));
    ++deleted;
  }
  return deleted;
}

}  // namespace zarnwick::persistence
