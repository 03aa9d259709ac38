#pragma once
// Test environment: a private temporary home for every test program, so no
// test ever touches the user's real documents, autostart or runtime folders.

#include "printers.h"

#include <QByteArray>
#include <QString>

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

}  // namespace kz::test
