#pragma once
// The one data-file fixture: a private program folder with a fresh shipped
// data file, connected as the program's one connection.

#include "desktop/globals.h"
#include "platform/db/db.h"
#include "printers.h"
#include "testenv.h"

#include <QString>

#include <gtest/gtest.h>

namespace kz::test {

// Points the program at folder, writes a fresh shipped data file there
// (KZDT.DAT) and connects to it.
void useFreshDataFile(const QString &folder);

class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = freshDir(QStringLiteral("prog"));
        useFreshDataFile(folder);
    }
    void TearDown() override { Module1::closeDb(); }

    kz::db::Database &db() { return Module1::db(); }

    QString folder;
};

}  // namespace kz::test
