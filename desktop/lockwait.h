#pragma once
// The desktop program's writes wait for another program's lock on the data
// file (the web server's writes) rather than fail after 5 s: after a second
// a notice says that the operation waits and for how long, and the write
// goes on once the lock is free. Only a wait beyond longestWait fails, with
// the data file's "数据文件正被其他程序占用，请稍后再试。".

#include <chrono>

namespace kz::desktop {

inline constexpr std::chrono::seconds longestWait{60};

// The words of the notice.
inline constexpr const char16_t *waitNotice = u"数据文件正被其他程序（如Web报名服务器）写入，本次操作正在等待，请稍候……";

// Sets the data file layer's watch of waits (once; Module1::setDb does it).
void watchLockWaits();

}  // namespace kz::desktop
