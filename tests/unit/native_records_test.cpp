// The native library's candidate records, their validation and its JSON texts.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "native/records.h"
#include "native/vornacle_native.h"
#include "tests/support/native_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/world_programs.h"

namespace vn::native {
namespace {

using test_support::take_text;
using test_support::tap;
using test_support::TempWorld;

json candidates() { return take_text(vn_filter_candidates()); }

std::vector<int32_t> candidate_pids() {
    std::vector<int32_t> pids;
    const json list = candidates();
    for (const auto& record : list.at("candidates")) pids.push_back(record.at("pid").get<int32_t>());
    return pids;
}

pid_t start(const std::string& name, const std::vector<std::string>& taps, std::string bundleId = {},
            std::optional<uint32_t> user = {}) {
    world::ProgramSetup setup;
    setup.name = name;
    for (const auto& t : taps) setup.taps.push_back(tap(t));
    setup.bundleIdentifier = std::move(bundleId);
    setup.user = user;
    return world::startProgram(setup);
}

int32_t validate(const json& record, bool expectDisabled) {
    return vn_filter_validate(record.dump().c_str(), expectDisabled ? 1 : 0);
}

TEST(NativeText, PathRulesAndBundleDirectory) {
    const struct {
        const char* path;
        bool allowed;
        const char* bundle;
    } cases[] = {
        {"/Applications/Tool.app/Contents/MacOS/Tool", true, "/Applications/Tool.app"},
        {"/Applications/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/Inner", true,
         "/Applications/Outer.app/Contents/Helpers/Inner.app"},
        {"/opt/tool/bin/tool", false, "/"},
        {"/usr/local/Tool.app/Contents/MacOS/Tool", false, "/usr/local/Tool.app"},
        {"/System/Applications/Tool.app/Contents/MacOS/Tool", false, "/System/Applications/Tool.app"},
        {"/Library/Apple/Tool.app/Contents/MacOS/Tool", false, "/Library/Apple/Tool.app"},
        {"/Users/a/Library/Apple/Tool.app/Contents/MacOS/Tool", true, "/Users/a/Library/Apple/Tool.app"},
        {"/Applications/T\xFFol.app/Contents/MacOS/Tool", false, "/Applications/T\xFFol.app"},
        {"/Applications/.app/Contents/MacOS/x", true, "/"},  // ".app" alone has no extension
    };
    for (const auto& c : cases) {
        EXPECT_EQ(candidate_path_allowed(c.path), c.allowed) << c.path;
        EXPECT_EQ(bundle_directory(c.path), c.bundle) << c.path;
    }
}

TEST(NativeText, JsonTextsAreExactAndNeverThrow) {
    char* text = json_c_string(json{{"path", std::string("/a/b\xFF.app")}});
    ASSERT_NE(text, nullptr);
    // Invalid bytes are replaced instead of failing the whole text.
    EXPECT_EQ(json::parse(text).at("path"), "/a/b\xEF\xBF\xBD.app");
    vn_filter_free(text);
    vn_filter_free(nullptr);

    EXPECT_EQ(lossy_utf8("ok\xC3\xA9"), "ok\xC3\xA9");
    EXPECT_EQ(lossy_utf8("a\xE2\x82z"), "a\xEF\xBF\xBD\xEF\xBF\xBDz");

    EXPECT_FALSE(parse_json_c_string(nullptr));
    EXPECT_FALSE(parse_json_c_string("{\"a\":\"\xFF\"}"));
    EXPECT_FALSE(parse_json_c_string("{\"a\":"));
    EXPECT_TRUE(parse_json_c_string("{\"a\":\"\\/\"}"));
}

class NativeRecords : public testing::Test {
protected:
    TempWorld world;
};

// Each program holds the listed taps; only the first kind makes it a candidate.
TEST_F(NativeRecords, CandidateRulesAsATable) {
    const struct {
        const char* name;
        std::vector<std::string> taps;
        const char* bundleId;
        bool listed;
        std::optional<uint32_t> user = {};
    } cases[] = {
        {"Active", {"active:pass"}, "", true},
        {"ListenOnly", {"listen"}, "", false},
        {"Disabled", {"active:pass,off"}, "", false},
        {"PerProcess", {"active:pass,target=1"}, "", false},
        {"FlagsOnly", {"active:pass,mask=4096"}, "", false},
        {"Mouse", {"active:pass,mask=2"}, "", false},
        {"KeyUpOnly", {"active:pass,mask=2048"}, "", true},
        {"Vendor", {"active:pass"}, "com.apple.vendor", false},
        {"NoTaps", {}, "", false},
        // Whose full record the system refuses: left out, and the listing stands.
        {"OtherUser", {"active:pass"}, "", false, uint32_t(geteuid() + 1)},
    };
    std::map<pid_t, std::string> names;
    std::vector<int32_t> expected;
    for (const auto& c : cases) {
        const pid_t pid = start(c.name, c.taps, c.bundleId, c.user);
        names[pid] = c.name;
        if (c.listed) expected.push_back(pid);
    }
    // The test's own active key tap never makes it a candidate.
    CFMachPortRef own = CGEventTapCreate(
        kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault, 0xC00,
        [](CGEventTapProxy, CGEventType, CGEventRef e, void*) { return e; }, nullptr);
    ASSERT_NE(own, nullptr);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(candidate_pids(), expected);
    CFMachPortInvalidate(own);
    CFRelease(own);
}

TEST_F(NativeRecords, ProgramIsListedOnceWithEveryKeyTapInIdOrder) {
    const pid_t pid = start("Busy", {"active:pass", "listen", "active:drop,at=hid", "active:pass,off",
                                     "active:strip,at=annotated,place=tail", "active:pass,mask=4096"});
    const json list = candidates().at("candidates");
    ASSERT_EQ(list.size(), 1u);
    const json& record = list[0];
    EXPECT_EQ(record.at("pid"), pid);
    EXPECT_EQ(record.at("name"), "Busy");
    EXPECT_NE(record.at("path").get<std::string>().find("/Busy.app/Contents/MacOS/Busy"), std::string::npos);
    EXPECT_GT(record.at("seconds").get<uint64_t>(), 0u);
    EXPECT_TRUE(record.at("microseconds").is_number_unsigned());

    std::vector<uint32_t> expectedIds;
    for (const auto& t : world::taps())
        if (t.owner == pid && (t.mask & 0xC00)) expectedIds.push_back(t.id);
    std::sort(expectedIds.begin(), expectedIds.end());
    std::vector<uint32_t> ids;
    for (const auto& t : record.at("taps")) {
        ids.push_back(t.at("id"));
        EXPECT_EQ(t.size(), 6u);
        EXPECT_EQ(t.at("target"), 0);
    }
    EXPECT_EQ(ids, expectedIds);
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(record.at("taps")[1].at("options"), 1);
    EXPECT_EQ(record.at("taps")[3].at("enabled"), false);
    EXPECT_EQ(record.at("taps")[2].at("location"), 0);
}

TEST(NativeNestedBundle, NamedByTheInnerBundle) {
    TempWorld world("Outer.app/Contents");
    start("Inner", {"active:pass"});
    const json list = candidates().at("candidates");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].at("name"), "Inner");
    EXPECT_NE(list[0].at("path").get<std::string>().find("Outer.app/Contents/world/programs/Inner.app/"),
              std::string::npos);
}

TEST_F(NativeRecords, FullTapListIsAnError) {
    start("Active", {"active:pass"});
    world::setTapListCount(512);
    EXPECT_EQ(candidates(), json({{"error", "list"}}));
    world::setTapListCount(511);
    EXPECT_EQ(candidates().at("candidates").size(), 1u);
    world::setFault(world::Call::CGGetEventTapList);
    EXPECT_EQ(candidates(), json({{"error", "list"}}));
}

TEST_F(NativeRecords, ValidateFollowsTheLiveProcess) {
    const pid_t pid = start("Tool", {"active:pass", "listen", "active:drop,at=hid"});
    const json record = candidates().at("candidates").at(0);

    EXPECT_EQ(validate(record, false), 0);
    EXPECT_EQ(validate(record, true), 1);  // its active taps still read enabled

    std::vector<uint32_t> active;
    for (const auto& t : record.at("taps"))
        if (t.at("options") == 0) active.push_back(t.at("id"));
    ASSERT_EQ(active.size(), 2u);
    for (uint32_t id : active) world::setTapEnabled(id, false);
    EXPECT_EQ(validate(record, true), 0);
    EXPECT_EQ(validate(record, false), 1);
    world::setTapEnabled(active[0], true);
    EXPECT_EQ(validate(record, true), 1);  // one active tap back on
    world::setTapEnabled(active[1], true);

    const auto changed = [&](auto edit) {
        json copy = record;
        edit(copy);
        return validate(copy, false);
    };
    EXPECT_EQ(changed([](json& r) { r["seconds"] = r["seconds"].get<uint64_t>() + 1; }), 1);  // reused id
    EXPECT_EQ(changed([](json& r) { r["path"] = "/Applications/Other.app/Contents/MacOS/Other"; }), 1);
    EXPECT_EQ(changed([](json& r) { r["name"] = "Renamed"; }), 0);               // display only
    EXPECT_EQ(changed([](json& r) { r["taps"].erase(r["taps"].begin()); }), 1);  // live gained a tap
    EXPECT_EQ(changed([](json& r) { r["taps"].push_back(r["taps"][0]); }), 1);   // live lost a tap
    EXPECT_EQ(changed([](json& r) { r["taps"][0]["mask"] = 0x400; }), 1);
    EXPECT_EQ(changed([](json& r) { r["taps"][0]["location"] = 2; }), 1);
    EXPECT_EQ(changed([](json& r) { r["taps"][0]["options"] = "0"; }), 1);
    EXPECT_EQ(changed([](json& r) { r["taps"][0]["enabled"] = 1; }), 1);
    EXPECT_EQ(changed([](json& r) { r["taps"][0].erase("mask"); }), 1);  // a key fewer than the live tap
    EXPECT_EQ(changed([](json& r) { r["taps"][0]["extra"] = 1; }), 1);   // a key more
    EXPECT_EQ(changed([](json& r) { r.erase("microseconds"); }), 1);
    EXPECT_EQ(changed([](json& r) { r["pid"] = std::to_string(r["pid"].get<int>()); }), 1);
    EXPECT_EQ(changed([](json& r) { r["taps"] = json::object(); }), 1);
    EXPECT_EQ(vn_filter_validate(nullptr, 0), 1);
    EXPECT_EQ(vn_filter_validate("not json", 0), 1);
    EXPECT_EQ(vn_filter_validate("[1]", 0), 1);

    // A restarted program is another process, even under the same name and path.
    ASSERT_TRUE(world::stopProgram("Tool"));
    EXPECT_EQ(validate(record, false), 1);
    const pid_t again = start("Tool", {"active:pass", "listen", "active:drop,at=hid"});
    EXPECT_NE(again, pid);
    EXPECT_EQ(validate(record, false), 1);
}

// Several records against one reading of the tap list: each record with its
// own flag, and one that no longer matches fails the whole pass.
TEST_F(NativeRecords, ValidateAllAppliesEachRecordsOwnFlag) {
    start("Held", {"active:pass"});
    start("Free", {"active:pass"});
    const json list = candidates().at("candidates");
    ASSERT_EQ(list.size(), 2u);
    const size_t held = list[0].at("name") == "Held" ? 0 : 1;
    world::setTapEnabled(list[held].at("taps")[0].at("id").get<uint32_t>(), false);
    const auto validate_all = [&](std::vector<vn_bool> flags) {
        return vn_filter_validate_all(list.dump().c_str(), flags.data(), uint32_t(flags.size()));
    };
    std::vector<vn_bool> expected(2, 0);
    expected[held] = 1;
    EXPECT_EQ(validate_all(expected), 0);
    EXPECT_EQ(validate_all({0, 0}), 1);
    EXPECT_EQ(validate_all({1, 1}), 1);
    EXPECT_EQ(validate_all({expected[0]}), 1);  // fewer flags than records
    EXPECT_EQ(vn_filter_validate_all("[]", nullptr, 0), 0);
    EXPECT_EQ(vn_filter_validate_all(list.dump().c_str(), nullptr, 2), 1);
    EXPECT_EQ(vn_filter_validate_all(list[0].dump().c_str(), expected.data(), 1), 1);  // not an array
    EXPECT_EQ(vn_filter_validate_all(nullptr, expected.data(), 2), 1);
    world::setFault(world::Call::CGGetEventTapList);
    EXPECT_EQ(validate_all(expected), 1);
}

// The window's validations keep each program's Info.plist as parsed between
// calls; one written again since is read again.
TEST_F(NativeRecords, ValidateAllReadsARewrittenInfoPlistAgain) {
    start("Kept", {"active:pass"});
    const json list = candidates().at("candidates");
    ASSERT_EQ(list.size(), 1u);
    const vn_bool flag = 0;
    EXPECT_EQ(vn_filter_validate_all(list.dump().c_str(), &flag, 1), 0);
    EXPECT_EQ(vn_filter_validate_all(list.dump().c_str(), &flag, 1), 0);
    std::ofstream(bundle_directory(list[0].at("path").get<std::string>()) + "/Contents/Info.plist", std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        << "<key>CFBundleIdentifier</key><string>com.apple.kept</string></dict></plist>\n";
    EXPECT_EQ(vn_filter_validate_all(list.dump().c_str(), &flag, 1), 1);
}

TEST_F(NativeRecords, ExpectDisabledWithoutActiveTapsComparesExactly) {
    const pid_t pid = start("Quiet", {"listen", "active:pass,off"});
    const auto record = process_record(pid);
    ASSERT_TRUE(record);
    EXPECT_EQ(validate(*record, true), 0);
    EXPECT_EQ(validate(*record, false), 0);
}

// A bundle's Info.plist is parsed again exactly when one of the fields of its
// identity changed.
TEST(BundleCacheTest, ParsesAgainOnlyWhenTheIdentityChanged) {
    const struct {
        const char* field;
        void (*change)(FileIdentity&);
    } cases[] = {
        {"nothing", nullptr},
        {"device", [](FileIdentity& i) { ++i.device; }},
        {"inode", [](FileIdentity& i) { ++i.inode; }},
        {"size", [](FileIdentity& i) { ++i.size; }},
        {"modification seconds", [](FileIdentity& i) { ++i.modifiedSeconds; }},
        {"modification nanoseconds", [](FileIdentity& i) { ++i.modifiedNanoseconds; }},
        {"change seconds", [](FileIdentity& i) { ++i.changedSeconds; }},
        {"change nanoseconds", [](FileIdentity& i) { ++i.changedNanoseconds; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        FileIdentity identity{1, 2, 300, 4, 5, 6, 7};
        std::vector<std::string> asked;
        int parses = 0;
        BundleCache cache(
            [&](const std::string& file) -> std::optional<FileIdentity> {
                asked.push_back(file);
                return identity;
            },
            [&](const std::string&) -> std::optional<BundleInfo> {
                ++parses;
                return BundleInfo{"org.example.tool", std::nullopt, "Tool " + std::to_string(parses)};
            });
        EXPECT_EQ(cache.open("/A/Tool.app")->name, "Tool 1");
        EXPECT_EQ(cache.open("/A/Tool.app")->name, "Tool 1");
        EXPECT_EQ(parses, 1);
        if (c.change) c.change(identity);
        const auto reopened = cache.open("/A/Tool.app");
        EXPECT_EQ(parses, c.change ? 2 : 1);
        EXPECT_EQ(reopened->name, c.change ? "Tool 2" : "Tool 1");
        EXPECT_EQ(asked.back(), "/A/Tool.app/Contents/Info.plist");
    }
}

// Without an identity (no Info.plist) nothing tells a change: the bundle is
// read every time, also once the file is back. Bundles are kept apart.
TEST(BundleCacheTest, ReadsEveryTimeWithoutAnIdentityAndKeepsBundlesApart) {
    std::optional<FileIdentity> identity;
    std::map<std::string, int> parses;
    BundleCache cache([&](const std::string&) { return identity; },
                      [&](const std::string& directory) -> std::optional<BundleInfo> {
                          ++parses[directory];
                          return BundleInfo{std::nullopt, std::nullopt, directory};
                      });
    cache.open("/A.app");
    cache.open("/A.app");
    EXPECT_EQ(parses["/A.app"], 2);
    identity = FileIdentity{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(cache.open("/A.app")->name, "/A.app");
    EXPECT_EQ(cache.open("/B.app")->name, "/B.app");
    cache.open("/A.app");
    cache.open("/B.app");
    EXPECT_EQ(parses["/A.app"], 3);
    EXPECT_EQ(parses["/B.app"], 1);
    identity.reset();
    cache.open("/A.app");
    EXPECT_EQ(parses["/A.app"], 4);
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

// A watched Info.plist through each way it can change: nothing wakes the
// watch until the change, the change does, and once the wake is taken in the
// identity read is the file's new one.
TEST(WatchedIdentityTest, EveryWayTheFileChangesWakesTheWatch) {
    namespace fs = std::filesystem;
    const std::string root = test_support::make_temp_folder("vn-watch");
    const std::string bundle = root + "/Tool.app", folder = bundle + "/Contents", file = folder + "/Info.plist";
    const auto write = [](const std::string& path, const char* text) { std::ofstream(path, std::ios::trunc) << text; };
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"written in place", [&] { write(file, "<plist>two</plist>"); }},
        {"replaced by a rename",
         [&] {
             write(folder + "/next", "<plist>three</plist>");
             fs::rename(folder + "/next", file);
         }},
        {"its mode changed", [&] { fs::permissions(file, fs::perms::owner_read); }},
        {"removed", [&] { fs::remove(file); }},
        {"its folder moved away and another put there",
         [&] {
             fs::rename(folder, bundle + "/Old");
             fs::create_directory(folder);
             write(file, "<plist>four</plist>");
         }},
        {"the bundle moved away and back",
         [&] {
             fs::rename(bundle, root + "/Moved.app");
             fs::rename(root + "/Moved.app", bundle);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(bundle);
        fs::create_directories(folder);
        write(file, "<plist>one</plist>");
        WatchedIdentity watched;
        EXPECT_EQ(watched(file), file_identity(file));
        ASSERT_GE(watched.descriptor(), 0);
        EXPECT_FALSE(readable(watched.descriptor()));
        c.change();
        EXPECT_TRUE(readable(watched.descriptor()));
        watched.woke();
        EXPECT_EQ(watched(file), file_identity(file));
    }
    fs::remove_all(root);
}

// A file reached through a link has no watch: it is asked about at every look.
TEST(WatchedIdentityTest, AFileReachedThroughALinkIsAskedAboutEveryTime) {
    const std::string root = test_support::make_temp_folder("vn-watch");
    const std::string file = root + "/Info.plist", link = root + "/Link.plist";
    std::ofstream(file) << "<plist>one</plist>";
    std::filesystem::create_symlink(file, link);
    WatchedIdentity watched;
    EXPECT_EQ(watched(link), file_identity(link));
    EXPECT_EQ(watched.descriptor(), -1);
    std::ofstream(file, std::ios::trunc) << "<plist>two, longer</plist>";
    EXPECT_EQ(watched(link), file_identity(link));
    std::filesystem::remove_all(root);
}

// Through the real files: a program whose Info.plist is written again is
// read anew by the next record read through the cache: named anew, and
// refused once it names a system bundle.
TEST_F(NativeRecords, ARewrittenInfoPlistIsReadAgainThroughTheCache) {
    const pid_t pid = start("Named", {"active:pass"});
    AutoreleasePool pool;
    BundleCache cache;
    const auto before = process_record(pid, &cache);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->at("name"), "Named");
    EXPECT_TRUE(record_matches(*before, false, &cache));
    const std::string plist = bundle_directory(before->at("path").get<std::string>()) + "/Contents/Info.plist";
    const auto rewrite = [&plist](const std::string& entries) {
        std::ofstream(plist, std::ios::trunc)
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << entries
            << "</dict></plist>\n";
    };
    rewrite("<key>CFBundleDisplayName</key><string>Renamed</string>");
    const auto after = process_record(pid, &cache);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->at("name"), "Renamed");
    EXPECT_TRUE(record_matches(*before, false, &cache));  // the name is not compared
    rewrite("<key>CFBundleIdentifier</key><string>com.apple.named</string>");
    EXPECT_FALSE(process_record(pid, &cache));
    EXPECT_FALSE(record_matches(*before, false, &cache));
}

}  // namespace
}  // namespace vn::native
