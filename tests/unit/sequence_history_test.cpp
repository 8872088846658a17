// The history file: loading, saving, the locked rewrite and crash safety.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <random>
#include <thread>

#include "src/sequence_history.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/temp_world.h"

namespace vn {
namespace {

namespace fs = std::filesystem;

SequencePlan tap_plan(uint32_t key) { return {{StepAction::Tap, key, 0}}; }
const SequencePlan P = tap_plan(0), Q = tap_plan(11), R = tap_plan(1);

std::vector<uint8_t> file_of(uint32_t count, const PlanList& plans) {
    std::vector<uint8_t> out;
    put_u32(out, kHistoryMagic);
    put_u32(out, count);
    for (const auto& plan : plans) EXPECT_FALSE(append_plan_record(out, plan));
    return out;
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class HistoryFile : public testing::Test {
protected:
    void SetUp() override {
        home_ = test_support::make_temp_folder("vn-history");
        old_home_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", home_.c_str(), 1);
        path_ = *history_path();
    }
    void TearDown() override {
        setenv("HOME", old_home_.c_str(), 1);
        fs::remove_all(home_);
    }
    fs::path home_;
    // Where the stand-in looks up the user's folders: never the shared default world.
    test_support::TempWorld world_;
    std::string old_home_;
    fs::path path_;
};

TEST_F(HistoryFile, PathsUnderHome) {
    EXPECT_EQ(path_, home_ / "Library/Application Support/Vornacle/sequence-history.bin");
    EXPECT_EQ(history_lock_path(path_), home_ / "Library/Application Support/Vornacle/sequence-history.lock");
    // The writer's id and start time, so a later writer can tell a leftover.
    const std::string temp = history_temp_path(path_).filename().string();
    const std::string prefix = "sequence-history.tmp-" + std::to_string(getpid()) + "-";
    EXPECT_EQ(temp.substr(0, prefix.size()), prefix);
    EXPECT_GT(std::stoull(temp.substr(prefix.size())), 1500000000ull * 1000000ull);
    EXPECT_EQ(history_temp_path(path_), history_temp_path(path_));
}

// What `run` wrote to the error stream (descriptor 2, as the program's lines go).
std::string error_stream_of(const std::function<void()>& run) {
    const std::string file = test_support::make_temp_folder("vn-stderr") + "/err";
    std::fflush(stderr);
    const int saved = dup(2);
    const int to = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(to, 2);
    close(to);
    run();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::ifstream in(file);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    fs::remove_all(fs::path(file).parent_path());
    return text;
}

// A failed read or save is one line on the error stream naming the file and
// the reason; a HOME that is unset, empty or relative is refused so, and
// nothing is written below the current folder.
TEST_F(HistoryFile, FailuresNameTheFileAndTheReasonOnTheErrorStream) {
    const std::string file = path_.string();
    const std::string under_home = "$HOME/Library/Application Support/Vornacle/sequence-history.bin";
    struct Case {
        const char* name;
        std::optional<std::string> home;               // nullopt: unset
        std::function<void(const fs::path&)> prepare;  // given the history path
        std::string file, reason;
    };
    const auto nothing = [](const fs::path&) {};
    const Case cases[] = {
        {"unset", std::nullopt, nothing, under_home, "HOME is not set"},
        {"empty", "", nothing, under_home, "HOME is not an absolute path (\"\")"},
        {"relative", "rel", nothing, under_home, "HOME is not an absolute path (\"rel\")"},
        // A folder where the file belongs: neither read nor replaced.
        {"a folder at the file's place", home_.string(), [](const fs::path& p) { fs::create_directories(p); }, file,
         "Not a regular file"},
        // A file where a folder on the way belongs: no folder can be made there.
        {"a file where its folder belongs", home_.string(), [](const fs::path& p) { write_bytes(p.parent_path(), {}); },
         file, "Not a directory"},
    };
    const fs::path start_folder = fs::current_path();
    const fs::path here = home_ / "here";
    fs::create_directories(here);
    fs::current_path(here);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home_ / "Library");
        if (c.home)
            setenv("HOME", c.home->c_str(), 1);
        else
            unsetenv("HOME");
        c.prepare(path_);
        const std::string read = error_stream_of([] { EXPECT_FALSE(load_stored_history()); });
        const auto record = [](PlanList l) { return history_with_recorded(std::move(l), P); };
        const std::string saved = error_stream_of([&] { EXPECT_FALSE(rewrite_history_locked(record)); });
        EXPECT_EQ(read, "vornacle: history could not be read from " + c.file + ": " + c.reason + "\n");
        EXPECT_EQ(saved, "vornacle: history could not be saved to " + c.file + ": " + c.reason + "\n");
        EXPECT_TRUE(fs::is_empty(here)) << "written below the current folder";
    }
    fs::current_path(start_folder);
}

TEST_F(HistoryFile, LoadTable) {
    const SequenceStep wait2000{StepAction::Wait, 0, 2000};
    const SequencePlan too_long{wait2000, wait2000, wait2000, {StepAction::Tap, 0, 0}};
    std::vector<uint8_t> too_long_file;
    put_u32(too_long_file, kHistoryMagic);
    put_u32(too_long_file, 1);
    put_u32(too_long_file, kPlanMagic);
    put_u32(too_long_file, 4);
    for (const auto& s : too_long) {
        put_u32(too_long_file, uint32_t(s.action));
        put_u32(too_long_file, s.key_code);
        put_u32(too_long_file, s.parameter);
    }
    auto with = [](std::vector<uint8_t> v, auto edit) {
        edit(v);
        return v;
    };
    const SequencePlan full(32, {StepAction::Tap, 0, 0});

    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> bytes;  // nothing: no file
        std::variant<PlanList, std::string> expected;
    };
    const Case cases[] = {
        {"no file", std::nullopt, PlanList{}},
        {"empty history", file_of(0, {}), PlanList{}},
        {"two plans, file order", file_of(2, {P, Q}), PlanList{P, Q}},
        {"largest file", file_of(2, {full, full}), PlanList{full, full}},
        {"7 bytes", with(file_of(0, {}), [](auto& v) { v.pop_back(); }), "Invalid sequence history"},
        {"793 bytes", with(file_of(2, {full, full}), [](auto& v) { v.push_back(0); }), "Invalid sequence history"},
        {"wrong magic", with(file_of(0, {}), [](auto& v) { v[3] = '2'; }), "Invalid sequence history"},
        {"count 3 on a short file", file_of(3, {}), "Invalid history length"},
        {"one byte after the last entry", with(file_of(1, {P}), [](auto& v) { v.push_back(0); }),
         "Unexpected history data"},
        {"entry cut inside a step", with(file_of(1, {P}), [](auto& v) { v.resize(v.size() - 6); }),
         "failed to fill whole buffer"},
        {"action 4", with(file_of(1, {P}), [](auto& v) { v[16] = 4; }), "Invalid sequence action"},
        {"plan longer than 5 s", too_long_file, "Invalid sequence plan"},
    };
    for (const Case& c : cases) {
        fs::remove(path_);
        if (c.bytes) write_bytes(path_, *c.bytes);
        auto got = load_sequence_history(path_);
        if (auto* plans = std::get_if<PlanList>(&c.expected)) {
            ASSERT_TRUE(got) << c.name << ": " << got.error();
            EXPECT_EQ(*got, *plans) << c.name;
        } else {
            ASSERT_FALSE(got) << c.name;
            EXPECT_EQ(got.error(), std::get<std::string>(c.expected)) << c.name;
        }
    }
}

TEST_F(HistoryFile, SaveWritesExactBytes) {
    ASSERT_FALSE(save_sequence_history({}, path_));
    EXPECT_EQ(read_bytes(path_), file_of(0, {}));
    const SequencePlan full(32, {StepAction::Tap, 0, 0});
    ASSERT_FALSE(save_sequence_history({full, full}, path_));
    EXPECT_EQ(read_bytes(path_).size(), 792u);

    EXPECT_EQ(save_sequence_history({P, Q, R}, path_).value_or(""), "Invalid history length");
    EXPECT_EQ(save_sequence_history({P, SequencePlan{}}, path_).value_or(""), "Invalid sequence plan");
    EXPECT_EQ(read_bytes(path_).size(), 792u) << "a refused save writes nothing";
    EXPECT_FALSE(fs::exists(history_temp_path(path_)));
    EXPECT_EQ(save_sequence_history({P}, "relative-without-folder").value_or(""), "History directory is unavailable");
}

TEST_F(HistoryFile, RewriteRecordsAndDeletes) {
    struct Case {
        const char* name;
        PlanList stored;
        bool record;  // else delete
        PlanList expected;
    };
    const Case cases[] = {
        {"record P into (Q, P)", {Q, P}, true, {P, Q}}, {"record P into (Q, R)", {Q, R}, true, {P, Q}},
        {"record P into (P, P)", {P, P}, true, {P}},    {"record P into nothing", {}, true, {P}},
        {"delete P from (P, P)", {P, P}, false, {}},    {"delete P already gone", {Q, R}, false, {Q, R}},
    };
    for (const Case& c : cases) {
        write_bytes(path_, file_of(uint32_t(c.stored.size()), c.stored));
        auto got = rewrite_history_locked([&](PlanList l) {
            return c.record ? history_with_recorded(std::move(l), P) : history_without(std::move(l), P);
        });
        ASSERT_TRUE(got) << c.name << ": " << got.error();
        EXPECT_EQ(*got, c.expected) << c.name;
        EXPECT_EQ(read_bytes(path_), file_of(uint32_t(c.expected.size()), c.expected)) << c.name;
    }
    // The first rewrite creates the file from nothing.
    fs::remove_all(home_ / "Library");
    ASSERT_TRUE(rewrite_history_locked([](PlanList l) { return history_with_recorded(std::move(l), Q); }));
    EXPECT_EQ(*load_sequence_history(path_), PlanList{Q});
}

TEST_F(HistoryFile, UnreadableStoredHistoryStopsTheRewrite) {
    write_bytes(path_, {'V', 'S', 'H'});
    auto got = rewrite_history_locked([](PlanList l) { return history_with_recorded(std::move(l), P); });
    EXPECT_EQ(got.error(), "Invalid sequence history");
    EXPECT_EQ(read_bytes(path_).size(), 3u);
}

TEST_F(HistoryFile, LockHeldByAnotherProcessFailsAtOnce) {
    write_bytes(path_, file_of(1, {Q}));
    const auto before = read_bytes(path_);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    auto holder = test_support::ChildProcess::fork_running([&] {
        close(release[1]);
        const int fd = open(history_lock_path(path_).c_str(), O_RDWR | O_CREAT, 0666);
        flock(fd, LOCK_EX);
        char byte = 1;
        (void)!write(ready[1], &byte, 1);
        // Held until released; the ceiling only keeps a rewrite that waits
        // for the lock from hanging the run (it would then succeed).
        pollfd released{release[0], POLLIN, 0};
        (void)poll(&released, 1, 60000);
        return 0;
    });
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);

    // The refusal of a non-blocking lock, not a wait for the holder.
    auto got = rewrite_history_locked([](PlanList l) { return history_with_recorded(std::move(l), P); });
    EXPECT_EQ(got.error(), "lock acquisition failed because the operation would block");
    EXPECT_EQ(read_bytes(path_), before);

    close(release[1]);
    holder.wait();
    EXPECT_TRUE(rewrite_history_locked([](PlanList l) { return history_with_recorded(std::move(l), P); }));
    EXPECT_EQ(*load_sequence_history(path_), (PlanList{P, Q}));
}

TEST_F(HistoryFile, LeftoverTemporaryFileWithOurIdDoesNotBlockSaving) {
    write_bytes(path_, file_of(1, {Q}));
    write_bytes(history_temp_path(path_), {'x'});
    ASSERT_TRUE(rewrite_history_locked([](PlanList l) { return history_with_recorded(std::move(l), P); }));
    EXPECT_EQ(*load_sequence_history(path_), (PlanList{P, Q}));
    EXPECT_FALSE(fs::exists(history_temp_path(path_)));
}

TEST_F(HistoryFile, WriterKilledMidSaveLeavesOldOrNewFile) {
    const SequencePlan big_a(32, {StepAction::Tap, 0, 0}), big_b(32, {StepAction::Tap, 11, 0});
    const auto old_bytes = file_of(2, {big_a, big_a});
    const auto new_bytes = file_of(2, {big_b, big_b});
    std::mt19937 rng(3);
    for (int round = 0; round < 25; ++round) {
        write_bytes(path_, old_bytes);
        auto writer = test_support::ChildProcess::fork_running([&]() -> int {
            for (;;) {  // a writer that cannot save stops, and the file stays as it was
                if (save_sequence_history({big_b, big_b}, path_)) return 1;
                if (save_sequence_history({big_a, big_a}, path_)) return 1;
            }
        });
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        writer.signal(SIGKILL);
        writer.wait();
        const auto bytes = read_bytes(path_);
        EXPECT_TRUE(bytes == old_bytes || bytes == new_bytes) << "round " << round << ": " << bytes.size() << " bytes";
        ASSERT_TRUE(load_sequence_history(path_));
    }
    // The next rewrite removes what the killed writers left.
    ASSERT_TRUE(rewrite_history_locked([](PlanList l) { return l; }));
    for (const auto& entry : fs::directory_iterator(path_.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

// Temporary files of writers that no longer run are removed under the lock;
// a running writer's file and files of other names stay.
TEST_F(HistoryFile, RewriteRemovesOnlyTheTemporaryFilesOfEndedWriters) {
    write_bytes(path_, file_of(1, {Q}));
    // Writers that made their temporary file and ended.
    std::vector<fs::path> ended;
    for (int i = 0; i < 3; ++i) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        auto writer = test_support::ChildProcess::fork_running([&] {
            const std::string name = history_temp_path(path_).string();
            write_bytes(name, {'x'});
            (void)!write(report[1], name.data(), name.size());
            return 0;
        });
        close(report[1]);
        char name[4096];
        const ssize_t n = read(report[0], name, sizeof name);
        close(report[0]);
        writer.wait();
        ASSERT_GT(n, 0);
        ended.emplace_back(std::string(name, size_t(n)));
        ASSERT_TRUE(fs::exists(ended.back()));
    }
    // A writer that still runs (it never saves while another holds the lock,
    // but its file is not ours to judge).
    int report[2], release[2];
    ASSERT_EQ(pipe(report), 0);
    ASSERT_EQ(pipe(release), 0);
    auto running = test_support::ChildProcess::fork_running([&] {
        close(release[1]);
        const std::string name = history_temp_path(path_).string();
        write_bytes(name, {'x'});
        (void)!write(report[1], name.data(), name.size());
        char byte;
        (void)!read(release[0], &byte, 1);
        return 0;
    });
    close(report[1]);
    close(release[0]);
    char name[4096];
    const ssize_t n = read(report[0], name, sizeof name);
    close(report[0]);
    ASSERT_GT(n, 0);
    const fs::path runningFile(std::string(name, size_t(n)));
    const fs::path folder = path_.parent_path();
    write_bytes(folder / "sequence-history.tmp-notes", {'x'});
    write_bytes(folder / "other.tmp-1", {'x'});

    ASSERT_TRUE(rewrite_history_locked([](PlanList l) { return history_with_recorded(std::move(l), P); }));
    EXPECT_EQ(*load_sequence_history(path_), (PlanList{P, Q}));
    for (const auto& file : ended) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(runningFile));
    EXPECT_TRUE(fs::exists(folder / "sequence-history.tmp-notes"));
    EXPECT_TRUE(fs::exists(folder / "other.tmp-1"));
    close(release[1]);
    running.wait();
}

// What lies where the history file or its lock belongs. A link is followed,
// however it is written, to the regular file at its end (a missing one is
// created there), and a save replaces that file and leaves the link in place;
// a FIFO, a folder or a loop at the end is refused at once: nothing waits for
// a writer of the FIFO, nothing replaces what is not a regular file.
TEST_F(HistoryFile, LinksAreFollowedToARegularFileAndAnythingElseIsRefusedWithoutWaiting) {
    const fs::path lock = history_lock_path(path_);
    const fs::path dotfiles = home_ / "dotfiles";
    const fs::path target = dotfiles / "history.bin";
    enum Where { History, Lock };
    enum Kind { Fifo, Folder, LinkToFile, RelativeChain, Dangling, LinkToFifo, LinkToFolder, Loop };
    struct Case {
        const char* name;
        Where where;
        Kind kind;
        bool followed;
    };
    const Case cases[] = {
        {"FIFO as history", History, Fifo, false},
        {"folder as history", History, Folder, false},
        {"link to a file as history", History, LinkToFile, true},
        {"relative chain of links as history", History, RelativeChain, true},
        {"link to a missing file as history", History, Dangling, true},
        {"link to a FIFO as history", History, LinkToFifo, false},
        {"link to a folder as history", History, LinkToFolder, false},
        {"loop of links as history", History, Loop, false},
        {"FIFO as lock", Lock, Fifo, false},
        {"folder as lock", Lock, Folder, false},
        {"link to a file as lock", Lock, LinkToFile, true},
    };
    // Runs a history call with a ceiling against hangs; a call stuck in open()
    // of a FIFO is freed by opening the other end.
    const auto bounded = [&](auto call, const fs::path& fifo) {
        auto result = std::async(std::launch::async, call);
        if (result.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
            ADD_FAILURE() << fifo << " made the call wait";
            const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) close(fd);
        }
        return result.get();
    };
    const auto leftovers = [](const fs::path& folder) {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            count += entry.path().filename().string().find(".tmp-") != std::string::npos;
        return count;
    };
    const auto record_p = [] {
        return rewrite_history_locked([](PlanList l) { return history_with_recorded(std::move(l), P); });
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home_ / "Library");
        fs::remove_all(dotfiles);
        write_bytes(path_, file_of(1, {Q}));
        write_bytes(target, file_of(1, {R}));
        const fs::path planted = c.where == History ? path_ : lock;
        fs::remove(planted);
        switch (c.kind) {
        case Fifo: ASSERT_EQ(mkfifo(planted.c_str(), 0600), 0); break;
        case Folder: fs::create_directory(planted); break;
        case LinkToFile: fs::create_symlink(c.where == History ? target : dotfiles / "shared.lock", planted); break;
        case RelativeChain:
            fs::create_symlink("history.bin", dotfiles / "current.bin");
            fs::create_symlink("../../../dotfiles/current.bin", planted);
            break;
        case Dangling:
            fs::remove(target);
            fs::create_symlink(target, planted);
            break;
        case LinkToFifo:
            fs::remove(target);
            ASSERT_EQ(mkfifo(target.c_str(), 0600), 0);
            fs::create_symlink(target, planted);
            break;
        case LinkToFolder:
            fs::remove(target);
            fs::create_directory(target);
            fs::create_symlink(target, planted);
            break;
        case Loop:
            fs::create_symlink(planted, dotfiles / "loop.bin");
            fs::create_symlink(dotfiles / "loop.bin", planted);
            break;
        }
        const fs::path fifo = c.kind == LinkToFifo ? target : planted;
        const bool link = fs::is_symlink(planted);
        const PlanList before = c.where == Lock ? PlanList{Q} : c.kind == Dangling ? PlanList{} : PlanList{R};

        if (c.where == History) {
            const auto loaded = bounded([&] { return load_sequence_history(path_); }, fifo);
            EXPECT_EQ(bool(loaded), c.followed);
            if (loaded) {
                EXPECT_EQ(*loaded, before);
            }
        }
        const auto rewritten = bounded(record_p, fifo);
        EXPECT_EQ(bool(rewritten), c.followed);
        EXPECT_EQ(fs::is_symlink(planted), link) << "a link was replaced";
        if (!c.followed && c.where == History) {
            // Saving on its own refuses too, rather than renaming over it.
            EXPECT_TRUE(bounded([&] { return save_sequence_history({P}, path_); }, fifo));
        }
        if (c.kind == Fifo || c.kind == LinkToFifo) {
            EXPECT_TRUE(fs::is_fifo(fifo));
        }
        if (c.kind == Folder || c.kind == LinkToFolder) {
            EXPECT_TRUE(fs::is_directory(c.kind == Folder ? planted : target));
        }
        if (!c.followed) {
            if (c.kind != LinkToFifo && c.kind != LinkToFolder) {
                EXPECT_EQ(read_bytes(target), file_of(1, {R})) << "the file behind the links changed";
            }
            continue;
        }
        PlanList after{P};
        after.insert(after.end(), before.begin(), before.end());
        ASSERT_TRUE(rewritten);
        EXPECT_EQ(*rewritten, after);
        EXPECT_EQ(*load_sequence_history(path_), after);
        if (c.where == History) {
            EXPECT_EQ(read_bytes(target), file_of(uint32_t(after.size()), after)) << "not written behind the link";
        }
        EXPECT_EQ(leftovers(dotfiles) + leftovers(path_.parent_path()), 0);
    }
}

TEST(HistoryDecode, ArbitraryBytesNeverCrash) {
    std::mt19937 rng(11);
    const SequencePlan mixed{
        {StepAction::KeyDown, 56, 0}, {StepAction::Tap, 0, 0}, {StepAction::Wait, 0, 40}, {StepAction::KeyUp, 56, 0}};
    const auto valid = file_of(2, {mixed, P});
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> bytes = valid;
        if (round % 3 == 0) {
            bytes.resize(rng() % 900);
            for (auto& b : bytes) b = uint8_t(rng());
        } else {
            for (int flips = 1 + int(rng() % 3); flips > 0; --flips) bytes[rng() % bytes.size()] = uint8_t(rng() % 8);
            if (round % 5 == 0) bytes.resize(rng() % (bytes.size() + 2));
        }
        auto got = decode_sequence_history(bytes);
        if (got) {
            ++accepted;
            EXPECT_LE(got->size(), 2u);
            for (const auto& plan : *got) EXPECT_FALSE(validate_plan(plan));
        } else {
            EXPECT_FALSE(got.error().empty());
        }
    }
    EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace vn
