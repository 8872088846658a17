#pragma once
// Reading the real window back from the X server for the end-to-end tests:
// helper programs run with a time limit, polling in short sleeps, the
// window's height and the colour of one of its pixels.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>
#include <QtEndian>
#include <cstdlib>
#include <optional>
#include <string>

#include "../support/ends_with_test.h"

namespace vn::xwindow {

// A private Xvfb server; its display becomes this process's DISPLAY, so no
// other window test can take its clicks or keys.
class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // Only what is safe between fork and exec: it ends with the test,
            // and holds none of the test's output open.
            vn::test_support::die_with_parent(parent);
            // The display number comes on descriptor 3 (dup2 onto itself would keep close-on-exec).
            const bool onThree = fds[1] == 3 ? fcntl(3, F_SETFD, 0) == 0 : dup2(fds[1], 3) == 3;
            const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (!onThree || null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
        close(fds[0]);
        if (!number.empty()) {
            display_ = ":" + number;
            ::setenv("DISPLAY", display_.c_str(), 1);
        }
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    bool ready() const { return !display_.empty(); }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct Output {
    int code = -1;
    QByteArray out;
};

inline Output run(const QString& program, const QStringList& args,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Output result;
    if (!process.waitForFinished(60000)) {  // a hang guard only
        process.kill();
        process.waitForFinished(2000);
        return result;
    }
    result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    return result;
}

// Polls in short sleeps until the condition holds or the time, a guard
// against a hang only, is up.
template <typename F>
inline bool waitFor(F condition, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (condition()) return true;
        QThread::msleep(40);
    }
    return condition();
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

// Whether a started program has ended; also notices an end no event loop has
// delivered yet.
inline bool ended(QProcess& program) { return program.state() == QProcess::NotRunning || program.waitForFinished(0); }

// Why a started program shows no window: whether it still runs, and the
// windows of that name the display shows.
inline std::string noWindowReport(const QProcess& program, const QString& namePattern) {
    const QString state = program.state() != QProcess::NotRunning ? QStringLiteral("still runs")
                          : program.exitStatus() == QProcess::CrashExit
                              ? QStringLiteral("crashed")
                              : QStringLiteral("ended with status %1").arg(program.exitCode());
    const QString others = visibleWindows(namePattern);
    return QStringLiteral("the program %1; windows named so on the display: %2")
        .arg(state, others.isEmpty() ? QStringLiteral("none") : QString(others).replace('\n', ' '))
        .toStdString();
}

}  // namespace vn::xwindow
