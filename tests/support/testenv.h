#pragma once
// Test environment: a private temporary home for every test program, so no
// test ever touches the user's real documents, autostart or runtime folders.

#include "printers.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace kz::test {

// The private root made for this test run (removed when the run ends).
QString tempRoot();
// A fresh empty folder below tempRoot().
QString freshDir(const QString &name);
// The source tree and the program folder of the build.
QString sourceDir();
QString programDir();
// A file's bytes; empty when it cannot be read.
QByteArray readAll(const QString &path);
// What a non-blocking inotify descriptor has gathered so far, in order: each
// event's mask and the name of the entry it concerns.
std::vector<std::pair<std::uint32_t, QString>> inotifyEvents(int fd);

}  // namespace kz::test
