#pragma once
// A small served meet for the web server's tests and tools, written straight
// into a fresh data file (nothing of the desktop linked):
//   grade groups 初中 (1) and 高中 (2) compete in meet 2, 小学 (3) does not;
//   grades 初一 (id 1, 3 classes), 初二 (id 2, 1 class) in 初中, 高一 (id 3,
//   2 classes) in 高中, 一年级 (id 4, 2 classes) in 小学;
//   meet 1 (older) and meet 2 "实验中学" "秋季运动会" (the newest);
//   class accounts of meet 2 with the password 3517, except 初二 (Null) and
//   高一(2) (the empty text).

#include "platform/db/db.h"

#include <QString>

namespace kz::test {

// Makes the file at path; returns its path.
QString makeWebDataFile(const QString &path);

}  // namespace kz::test
