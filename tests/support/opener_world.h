#pragma once
// Test support of the normal check, the receiver probe and the core handlers:
// a fresh simulated world per test, an application object for the UI thread,
// a recording opener stub.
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
#include "tests/support/event_loop_wait.h"
#include "tests/support/temp_world.h"

namespace vn::test_support {

inline void ensure_application() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "normal_test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Starts a simulated program holding these hot keys (exclusive, then shared).
inline pid_t start_hotkey_program(const std::string& name, std::vector<vn::world::Combo> hotkeys,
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

    // The opener's arguments once it has run; nothing when it never does,
    // which fails the test.
    QStringList opened() {
        if (!test_support::spin_for("the opener to run", [&] { return QFile::exists(openedFile); })) return {};
        QFile file(openedFile);
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }

    // Whether the opener runs within `window`, for a check that it does not.
    bool openedWithin(std::chrono::milliseconds window) {
        test_support::run_event_loop_for(window);
        return QFile::exists(openedFile);
    }

    std::optional<vn::test_support::TempWorld> world_;
    std::string folder;  // the temporary folder around the world
    QString openedFile;
};

}  // namespace vn::test_support
