// Start-up of the real executable when its surroundings are wrong: no display
// gives one "Error: " line and status 1; a FIFO where the history file belongs
// does not keep the window from appearing; libraries planted in the folder it
// is started from are never loaded, built or installed.
#include <gtest/gtest.h>

#include <elf.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/x_window.h"

namespace {

using namespace vn::test_support;

// What the loader reads of an ELF executable or shared library: the
// libraries it needs and the entries of its RUNPATH and RPATH.
struct DynamicSection {
    std::vector<std::string> needed;
    std::vector<std::string> searchPaths;  // "RUNPATH [list]" or "RPATH [list]", each as written
};

// Nothing for a file that is not a 64-bit ELF executable or shared library.
std::optional<DynamicSection> read_dynamic_section(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const auto read_at = [&](uint64_t offset, void* into, size_t size) {
        file.seekg(std::streamoff(offset));
        return bool(file.read(static_cast<char*>(into), std::streamsize(size)));
    };
    Elf64_Ehdr header{};
    if (!read_at(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || (header.e_type != ET_EXEC && header.e_type != ET_DYN) ||
        header.e_shentsize != sizeof(Elf64_Shdr))
        return std::nullopt;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!read_at(header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr))) return std::nullopt;
    DynamicSection result;
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_DYNAMIC || section.sh_link >= sections.size()) continue;
        std::vector<Elf64_Dyn> entries(section.sh_size / sizeof(Elf64_Dyn));
        const Elf64_Shdr& strings = sections[section.sh_link];
        std::string text(strings.sh_size, '\0');
        if (!read_at(section.sh_offset, entries.data(), entries.size() * sizeof(Elf64_Dyn)) ||
            !read_at(strings.sh_offset, text.data(), text.size()))
            return std::nullopt;
        const auto string_at = [&](uint64_t offset) {
            return offset < text.size() ? std::string(text.c_str() + offset) : std::string();
        };
        for (const Elf64_Dyn& entry : entries) {
            if (entry.d_tag == DT_NEEDED) result.needed.push_back(string_at(entry.d_un.d_val));
            if (entry.d_tag == DT_RUNPATH || entry.d_tag == DT_RPATH)
                result.searchPaths.push_back((entry.d_tag == DT_RUNPATH ? "RUNPATH [" : "RPATH [") +
                                             string_at(entry.d_un.d_val) + "]");
        }
    }
    return result;
}

// Whether every entry of a search path list stays put whatever folder the
// program is started from: absolute, or from the file's own folder. An empty
// entry is the current folder.
bool fixed_entries(const std::string& described) {
    const std::string list = described.substr(described.find('[') + 1, described.size() - described.find('[') - 2);
    std::stringstream entries(list + ":");
    for (std::string entry; std::getline(entries, entry, ':');) {
        bool fixed = entry.starts_with('/');
        for (const std::string origin : {"$ORIGIN", "${ORIGIN}"})
            fixed = fixed || entry == origin || entry.starts_with(origin + "/");
        if (!fixed) return false;
    }
    return true;
}

struct TreeSearchPaths {
    std::set<std::string> files;     // every ELF executable and shared library under the root
    std::vector<std::string> loose;  // "file: RUNPATH [list]" for each list with an empty or relative entry
};

TreeSearchPaths search_paths_under(const std::string& root) {
    TreeSearchPaths tree;
    namespace fs = std::filesystem;
    for (const auto& item : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied)) {
        if (!item.is_regular_file() || item.is_symlink()) continue;
        const auto section = read_dynamic_section(item.path());
        if (!section) continue;
        tree.files.insert(item.path().string());
        for (const std::string& list : section->searchPaths)
            if (!fixed_entries(list)) tree.loose.push_back(item.path().string() + ": " + list);
    }
    return tree;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
}

TEST(StartUp, WithoutADisplayStandardErrorHoldsOneErrorLine) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    struct Case {
        const char* name;
        const char* platform;  // nullptr: not set
    };
    const Case cases[] = {{"no platform chosen", nullptr}, {"xcb chosen", "xcb"}};
    for (const Case& c : cases) {
        Environment env;
        if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        env.insert("HOME", home.path());
        env.insert("VORNACLE_WORLD", home.path() + "/world");
        ChildProcess app(
            Launch{.argv = {VORNACLE_BIN},
                   .environment = env.entries(),
                   .unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_DEBUG_PLUGINS", "QT_LOGGING_RULES"},
                   .output = Stream::Pipe,
                   .error = Stream::Pipe});
        const auto ran = app.finish();
        ASSERT_NE(ran.code, -1) << c.name << ": it did not end";
        EXPECT_EQ(ran.code, 1) << c.name;
        const std::string& err = ran.error;
        EXPECT_TRUE(err.starts_with("Error: ")) << c.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
        EXPECT_TRUE(err.ends_with('\n')) << c.name;
        EXPECT_EQ(ran.output, "") << c.name;
    }
}

// Installed, the program's libraries are in lib/ and bin/ holds the
// executables; the installed program loads its window library from there (it
// then stops for the missing display, as the built one does).
TEST(StartUp, TheInstalledProgramFindsItsWindowLibraryInLib) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    ChildProcess install(
        Launch{.argv = {VORNACLE_CMAKE, "--install", VORNACLE_BUILD_DIR, "--prefix", prefix.path().toStdString()},
               .output = Stream::Null,
               .error = Stream::Pipe});
    const auto installed = install.finish(std::chrono::seconds(120));
    ASSERT_EQ(installed.code, 0) << installed.error;
    const auto installedTree = search_paths_under(prefix.path().toStdString());
    EXPECT_GE(installedTree.files.size(), 5u);
    EXPECT_EQ(joined(installedTree.loose), "");
    EXPECT_EQ(QDir(prefix.path() + "/bin").entryList({"*.so"}, QDir::Files).join(' ').toStdString(), "");
    QDir lib(prefix.path());
    ASSERT_TRUE(lib.cd(QStringLiteral(VORNACLE_INSTALL_LIBDIR "/vornacle")));
    EXPECT_TRUE(lib.exists(QStringLiteral("libvornacle_window.so"))) << lib.entryList().join(' ').toStdString();

    Environment env;
    env.insert("HOME", prefix.path());
    env.insert("VORNACLE_WORLD", prefix.path() + "/world");
    ChildProcess app(Launch{.argv = {(prefix.path() + "/bin/vornacle").toStdString()},
                            .environment = env.entries(),
                            .unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                            .output = Stream::Null,
                            .error = Stream::Pipe});
    const auto ran = app.finish();
    ASSERT_NE(ran.code, -1) << "it did not end";
    const std::string& err = ran.error;
    EXPECT_EQ(ran.code, 1) << err;
    EXPECT_TRUE(err.starts_with("Error: ")) << err;
    EXPECT_EQ(err.find("window library"), std::string::npos) << err;
}

// Every executable and shared library the build makes searches for its
// libraries only in fixed folders: an empty or relative entry in its RUNPATH
// or RPATH is searched from the folder the program is started in.
TEST(StartUp, BuiltFilesSearchNoFolderRelativeToWhereTheyStart) {
    const auto tree = search_paths_under(VORNACLE_BUILD_DIR);
    for (const char* file : {VORNACLE_BIN, VORNACLE_WORLD_BIN})
        EXPECT_TRUE(tree.files.contains(std::filesystem::path(file).lexically_normal().string())) << file;
    EXPECT_EQ(joined(tree.loose), "");
}

// Started from a folder that holds a broken copy of every library they need,
// the built programs still load the right ones: the world tool answers, and
// the window mode loads its window library (then stops for the missing
// display); the loader tries no file by a relative name.
TEST(StartUp, LibrariesPlantedInTheStartingFolderAreNotLoaded) {
    QTemporaryDir here;
    ASSERT_TRUE(here.isValid());
    std::set<std::string> planted;
    const std::string window = (QFileInfo(VORNACLE_BIN).absolutePath() + "/libvornacle_window.so").toStdString();
    for (const std::string& file : {std::string(VORNACLE_BIN), std::string(VORNACLE_WORLD_BIN), window}) {
        const auto section = read_dynamic_section(file);
        ASSERT_TRUE(section) << file;
        planted.insert(section->needed.begin(), section->needed.end());
    }
    for (const std::string& name : planted) std::ofstream(here.path().toStdString() + "/" + name) << "not a library";

    struct Case {
        const char* what;
        std::vector<std::string> argv;
        int code;
    };
    const Case cases[] = {{"the world tool", {VORNACLE_WORLD_BIN, "--help"}, 0},
                          {"the window mode without a display", {VORNACLE_BIN}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Environment env;
        env.insert("HOME", here.path());
        env.insert("VORNACLE_WORLD", here.path() + "/world");
        env.insert("LD_DEBUG", "libs");
        ChildProcess program(Launch{.argv = c.argv,
                                    .environment = env.entries(),
                                    .unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
                                    .output = Stream::Null,
                                    .error = Stream::Pipe,
                                    .folder = here.path().toStdString()});
        const auto ran = program.finish();
        EXPECT_EQ(ran.code, c.code) << ran.error;
        std::vector<std::string> relative;
        std::stringstream lines(ran.error);
        for (std::string line; std::getline(lines, line);)
            if (const auto at = line.find("trying file="); at != std::string::npos && line[at + 12] != '/')
                relative.push_back(line);
        EXPECT_EQ(joined(relative), "") << "tried by a relative name";
        EXPECT_EQ(ran.error.find("window library"), std::string::npos) << ran.error;
    }
}

TEST(StartUp, AFifoAtTheHistoryPathStillShowsTheWindow) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    XServer server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString folder = home.path() + "/Library/Application Support/Vornacle";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + "/sequence-history.bin").constData(), 0600), 0);

    Environment env;
    env.insert("HOME", home.path());
    env.insert("VORNACLE_WORLD", home.path() + "/world");
    env.insert("QT_QPA_PLATFORM", "xcb");
    // Straight to the test's own output: nothing here reads a pipe while it
    // waits. Killed and reaped when the handle goes.
    ChildProcess app(Launch{.argv = {VORNACLE_BIN}, .environment = env.entries()});
    QString window;
    EXPECT_TRUE(wait_until([&] { return !(window = findWindow("^Vornacle v", app.pid())).isEmpty() || app.ended(); }) &&
                !window.isEmpty())
        << "start-up never reached the window: " << noWindowReport(app, "^Vornacle v");
}

// Under a virtual X server, which offers no direct rendering, the window
// chooses the software scene graph by itself and draws with it; a backend the
// user set wins. The choice and the scene graph of the first frame are logged.
TEST(StartUp, WithoutDirectRenderingTheSoftwareSceneGraphDrawsUnlessTheUserChoseOne) {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "needs Xvfb";
    XServer server;
    ASSERT_TRUE(server.ready()) << "Xvfb did not start";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    struct Case {
        const char* name;
        const char* variable;  // nullptr: neither backend variable set
        const char* value;
        const char* chosen;
        const char* drawn;
    };
    const Case cases[] = {
        {"left to the window", nullptr, nullptr, "software", "software"},
        {"software GL forced", "LIBGL_ALWAYS_SOFTWARE", "1", "software", "software"},
        {"the user's default backend", "QT_QUICK_BACKEND", "rhi", "user's choice", "opengl"},
        {"the user's RHI backend", "QSG_RHI_BACKEND", "opengl", "user's choice", "opengl"},
    };
    for (const Case& c : cases) {
        Environment env;
        env.insert("HOME", home.path());
        env.insert("VORNACLE_WORLD", home.path() + "/world");
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QT_LOGGING_RULES", "vornacle.scenegraph.info=true");
        if (c.variable) env.insert(c.variable, c.value);
        ChildProcess app(Launch{.argv = {VORNACLE_BIN},
                                .environment = env.entries(),
                                .unset = {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "LIBGL_ALWAYS_SOFTWARE"},
                                .output = Stream::Null,
                                .error = Stream::Pipe});
        const auto logged = app.error_until("scene graph in use: ");
        ASSERT_TRUE(logged) << c.name << ": no first frame logged";
        app.signal(SIGTERM);  // closes the window
        const auto ran = app.finish();
        const std::string err = *logged + ran.error;
        EXPECT_EQ(ran.code, 0) << c.name << ": " << err;
        EXPECT_NE(err.find(std::string("scene graph chosen: ") + c.chosen + "\n"), std::string::npos)
            << c.name << ": " << err;
        EXPECT_NE(err.find(std::string("scene graph in use: ") + c.drawn + "\n"), std::string::npos)
            << c.name << ": " << err;
    }

    // Unheard, the choice is the same: the window never loads OpenGL.
    Environment env;
    env.insert("HOME", home.path());
    env.insert("VORNACLE_WORLD", home.path() + "/world");
    env.insert("QT_QPA_PLATFORM", "xcb");
    ChildProcess app(
        Launch{.argv = {VORNACLE_BIN},
               .environment = env.entries(),
               .unset = {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "LIBGL_ALWAYS_SOFTWARE", "QT_LOGGING_RULES"},
               .output = Stream::Null,
               .error = Stream::Null});
    QString window;
    ASSERT_TRUE(wait_until([&] { return !(window = findWindow("^Vornacle v", app.pid())).isEmpty() || app.ended(); }) &&
                !window.isEmpty())
        << noWindowReport(app, "^Vornacle v");
    // For OpenGL its GL context, and with it the driver's GLX library
    // (libGLX_mesa here), is made before the window shows.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.pid()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_FALSE(maps.readAll().contains("libGLX_")) << "OpenGL loaded without a log line";
}

}  // namespace
