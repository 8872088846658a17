#pragma once
// Test support of the normal check, the receiver probe and the core handlers:
// a fresh simulated world per test, an application object for the UI thread,
// a recording opener stub and event-loop waiting in sleep slices.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include <optional>

#include "standin/world.h"
#include "tests/support/temp_world.h"

namespace vn::test {

inline void ensure_application() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "normal_test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Runs the UI thread's event loop in short slices until `done` holds or the
// time is up; returns whether it holds.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Starts a simulated program holding these hot keys (exclusive, then shared).
inline pid_t start_program(const std::string& name, std::vector<vn::world::Combo> hotkeys,
                           std::vector<vn::world::Combo> shared = {}) {
    vn::world::ProgramSetup setup;
    setup.name = name;
    setup.hotkeys = std::move(hotkeys);
    setup.sharedHotkeys = std::move(shared);
    return vn::world::startProgram(setup);
}

// A fresh world in a temporary folder, an opener stub that records its
// arguments (one per line) and the application object.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_.emplace();
        folder = world_->root();
        openedFile = QString::fromStdString(folder + "/opened");
        const std::string stub = folder + "/opener";
        QFile script(QString::fromStdString(stub));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + folder +
                      "/opened.part'\n"
                      "mv '" +
                      folder + "/opened.part' '" + folder + "/opened'\n")
                         .c_str());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv("VORNACLE_OPENER", stub.c_str(), 1);
        ensure_application();
    }
    void TearDown() override { world_.reset(); }

    // The opener's arguments once it has run, or nothing after the timeout.
    QStringList opened(std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
        if (!wait_until([&] { return QFile::exists(openedFile); }, timeout)) return {};
        QFile file(openedFile);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }

    std::optional<vn::test_support::TempWorld> world_;
    std::string folder;  // the temporary folder around the world
    QString openedFile;
};

}  // namespace vn::test
