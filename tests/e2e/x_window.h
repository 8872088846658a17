#pragma once
// Reading the real window back from the X server for the end-to-end tests:
// helper programs run with a time limit, polling in short sleeps, the
// window's height and the colour of one of its pixels.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QtEndian>
#include <cstdlib>
#include <optional>

namespace vn::xwindow {

struct Output {
    int code = -1;
    QByteArray out;
};

inline Output run(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Output result;
    if (!process.waitForFinished(15000)) {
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

// The colour of one pixel of a window, read from an xwd dump (24/32-bit TrueColor).
inline std::optional<quint32> pixel(const QString& id, int x, int y) {
    const QByteArray dump = run("xwd", {"-id", id, "-silent"}).out;
    if (dump.size() < 100) return std::nullopt;
    const auto field = [&](int index) { return qFromBigEndian<quint32>(dump.constData() + 4 * index); };
    const quint32 headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
    const quint32 bitsPerPixel = field(11), bytesPerLine = field(12), colours = field(19);
    if (bitsPerPixel != 32 || quint32(x) >= width || quint32(y) >= height) return std::nullopt;
    const qsizetype at = headerSize + 12 * colours + qsizetype(y) * bytesPerLine + qsizetype(x) * 4;
    if (at + 4 > dump.size()) return std::nullopt;
    const quint32 value = byteOrder == 0 ? qFromLittleEndian<quint32>(dump.constData() + at)
                                         : qFromBigEndian<quint32>(dump.constData() + at);
    return value & 0xFFFFFF;
}

inline bool near(std::optional<quint32> seen, quint32 want) {
    if (!seen) return false;
    for (int shift : {16, 8, 0}) {
        if (std::abs(int((*seen >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 6) return false;
    }
    return true;
}

// The id of the visible window whose name matches, or empty while there is none.
inline QString findWindow(const QString& namePattern) {
    const QString found = QString::fromLatin1(run("xdotool", {"search", "--onlyvisible", "--name", namePattern}).out).trimmed();
    return found.contains('\n') ? QString() : found;
}

}  // namespace vn::xwindow
