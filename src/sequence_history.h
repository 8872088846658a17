#pragma once
// The history file of recent plans: "VSH1", a count of 0..2, then that many
// PlanRecords, newest first. Every change goes through rewrite_history_locked,
// which rereads the file under an exclusive lock shared by all instances and
// replaces it through a synced temporary file and one rename. A link at the
// history path is followed: the regular file at its end is read and replaced
// (its temporary file lies beside it), so the link survives; a FIFO or a
// folder there is refused without waiting.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/professional_sequence.h"

namespace vn {

inline constexpr uint32_t kHistoryMagic = magic_word("VSH1");
inline constexpr std::size_t kMaxHistoryPlans = 2;
inline constexpr std::size_t kMaxHistoryBytes = 8 + 2 * (8 + 12 * kMaxPlanSteps);  // 792

using PlanList = std::vector<SequencePlan>;

// $HOME/Library/Application Support/Vornacle/sequence-history.bin; refused
// when HOME is unset, empty or relative.
Result<std::filesystem::path> history_path();
std::filesystem::path history_lock_path(const std::filesystem::path& history);
std::filesystem::path history_temp_path(const std::filesystem::path& history);

// A missing file is an empty history, not a failure.
Result<PlanList> load_sequence_history(const std::filesystem::path& path);

// The plans stored at history_path(). A failure is also said in one line on
// the error stream, naming the file and the reason: the window's notice says
// only that the history could not be read.
Result<PlanList> load_stored_history();

// Decodes the bytes of a history file (at most 793 of them are ever read).
Result<PlanList> decode_sequence_history(const std::vector<uint8_t>& bytes);

Failure save_sequence_history(const PlanList& plans, const std::filesystem::path& path);

// Locked read-modify-write of the history file at history_path(); returns the
// list stored. A failure is said on the error stream as by load_stored_history.
Result<PlanList> rewrite_history_locked(const std::function<PlanList(PlanList)>& change);

// The two changes the program makes.
PlanList history_with_recorded(PlanList stored, const SequencePlan& plan);
PlanList history_without(PlanList stored, const SequencePlan& plan);

}  // namespace vn
