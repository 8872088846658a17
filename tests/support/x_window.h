#pragma once
// Reading the real window back from the X server for the end-to-end tests:
// helper programs run with a time limit, polling in short sleeps, the
// window's height and the colour of one of its pixels. Waits go through
// wait_until (tests/support/wait_until.h).
#include <fcntl.h>
#include <unistd.h>
#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/wait_until.h"

namespace vn::test_support {

using vn::test_support::ChildProcess;
using vn::test_support::Launch;
using vn::test_support::Stream;

// A private Xvfb server; its display becomes this process's DISPLAY, so no
// other window test can take its clicks or keys.
class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        try {
            // The display number comes on descriptor 3; none of the test's output is held open.
            // Without -noreset the server resets as its last client leaves (a
            // window ended between two of a test's starts), and drops the next
            // program's connection if it comes meanwhile.
            process_.emplace(Launch{
                .argv = {"Xvfb", "-displayfd", "3", "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp"},
                .output = Stream::Null,
                .error = Stream::Null,
                .passed = {{3, fds[1]}}});
        } catch (const std::exception&) {
        }
        close(fds[1]);
        std::string number;
        char c;
        while (process_ && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        if (!number.empty()) {
            display_ = ":" + number;
            ::setenv("DISPLAY", display_.c_str(), 1);
        }
    }
    // Terminated, not killed, so that it removes its lock and socket.
    ~XServer() {
        if (process_) process_->stop();
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool ready() const { return !display_.empty(); }

private:
    std::optional<ChildProcess> process_;
    std::string display_;
};

// Entries a test's programs get over the environment they inherit; a name
// inserted again replaces its earlier value.
class Environment {
public:
    void insert(const QString& name, const QString& value) {
        const std::string prefix = name.toStdString() + "=";
        std::erase_if(entries_, [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
        entries_.push_back(prefix + value.toStdString());
    }
    const std::vector<std::string>& entries() const { return entries_; }

private:
    std::vector<std::string> entries_;
};

struct Output {
    int code = -1;  // the exit code, 128 + the signal that ended it, or -1 (not started, or hung)
    QByteArray out;
};

inline Output run(const QString& program, const QStringList& args, const Environment& env = {}) {
    Launch launch{.argv = {program.toStdString()},
                  .environment = env.entries(),
                  .input = Stream::Null,
                  .output = Stream::Pipe,
                  .error = Stream::Null};
    for (const QString& arg : args) launch.argv.push_back(arg.toStdString());
    try {
        ChildProcess process(launch);
        auto result = process.finish();  // the time is a hang guard only
        return {result.code, result.code < 0 ? QByteArray() : QByteArray::fromStdString(result.output)};
    } catch (const std::exception&) {
        return {};
    }
}

// A skip's line naming the first of the programs that is not installed
// (windowHeight reads xwininfo, WindowDump xwd); empty when every one is.
inline QString missingTool(std::initializer_list<const char*> programs) {
    for (const char* program : programs)
        if (QStandardPaths::findExecutable(program).isEmpty())
            return QStringLiteral("needs %1, which scripts/install-deps installs").arg(program);
    return {};
}

inline int windowHeight(const QString& id) {
    const QByteArray info = run("xwininfo", {"-id", id}).out;
    const int at = info.indexOf("Height:");
    return at < 0 ? -1 : info.mid(at + 7, info.indexOf('\n', at) - at - 7).trimmed().toInt();
}

// A window's xwd dump (24/32-bit TrueColor) and where its pixels start.
struct WindowDump {
    QByteArray bytes;
    quint32 width = 0, height = 0, bytesPerLine = 0;
    qsizetype pixels = 0;
    bool littleEndian = true;

    explicit WindowDump(const QString& id) : bytes(run("xwd", {"-id", id, "-silent"}).out) {
        if (bytes.size() < 100) return;
        const auto field = [&](int index) { return qFromBigEndian<quint32>(bytes.constData() + 4 * index); };
        if (field(11) != 32) return;  // bits per pixel
        const quint32 lines = field(5);
        const qsizetype start = qsizetype(field(0)) + 12 * qsizetype(field(19));  // header, colour map
        if (bytes.size() < start + qsizetype(lines) * field(12)) return;
        width = field(4);
        height = lines;
        bytesPerLine = field(12);
        pixels = start;
        littleEndian = field(7) == 0;
    }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && quint32(x) < width && quint32(y) < height; }
    quint32 at(int x, int y) const {
        const char* p = bytes.constData() + pixels + qsizetype(y) * bytesPerLine + qsizetype(x) * 4;
        return (littleEndian ? qFromLittleEndian<quint32>(p) : qFromBigEndian<quint32>(p)) & 0xFFFFFF;
    }
};

// The colour of one pixel of a window.
inline std::optional<quint32> pixel(const QString& id, int x, int y) {
    const WindowDump dump(id);
    if (!dump.contains(x, y)) return std::nullopt;
    return dump.at(x, y);
}

inline bool near(std::optional<quint32> seen, quint32 want) {
    if (!seen) return false;
    for (int shift : {16, 8, 0}) {
        if (std::abs(int((*seen >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 6) return false;
    }
    return true;
}

// The visible windows whose names match, one id per line; with a process id,
// only that process's. Other tests' programs may show theirs on the same
// display meanwhile.
inline QString visibleWindows(const QString& namePattern, qint64 pid = 0) {
    QStringList args{"search", "--all", "--onlyvisible"};
    if (pid > 0) args << "--pid" << QString::number(pid);
    args << "--name" << namePattern;
    return QString::fromLatin1(run("xdotool", args).out).trimmed();
}

// The id of the one visible window of process `pid` whose name matches, or
// empty while it has none (or, unexpectedly, several).
inline QString findWindow(const QString& namePattern, qint64 pid) {
    const QString found = visibleWindows(namePattern, pid);
    return found.contains('\n') ? QString() : found;
}

// Why a started program shows no window: whether it still runs, and the
// windows of that name the display shows.
inline std::string noWindowReport(ChildProcess& program, const QString& namePattern) {
    const int code = program.wait(ChildProcess::Milliseconds(0));
    const QString state = code < 0     ? QStringLiteral("still runs")
                          : code > 128 ? QStringLiteral("ended by signal %1").arg(code - 128)
                                       : QStringLiteral("ended with status %1").arg(code);
    const QString others = visibleWindows(namePattern);
    return QStringLiteral("the program %1; windows named so on the display: %2")
        .arg(state, others.isEmpty() ? QStringLiteral("none") : QString(others).replace('\n', ' '))
        .toStdString();
}

}  // namespace vn::test_support
