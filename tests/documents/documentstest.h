#pragma once
// Helpers of the documents' tests: an empty documents folder per test, the
// document input a page would pack, a task's answer shown as the page shows
// it, and the parts of a saved document.

#include "core/module2.h"
#include "core/task.h"
#include "datafixture.h"
#include "platform/ui/ui.h"
#include "platform/word/package.h"
#include "schedule/documentboxes.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace documentstest {

// The files now in the user's documents folder, by name.
inline QStringList documentFiles()
{
    return QDir(Module2::documentsFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Empties the documents folder (it is the test run's private one).
inline void clearDocuments()
{
    QDir dir(Module2::documentsFolder());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const QString &f : documentFiles())
        dir.remove(f);
}

// A document task's answer, shown as the output page shows it (its messages,
// the saved document opened, what it says about that one); the answer.
inline kz::task::DocumentOutput shown(kz::task::DocumentOutput answer)
{
    kz::schedule::showDocument(answer);
    return answer;
}

// The named part of a saved package as text ("" when absent).
inline QString partText(const QString &path, const std::string &name)
{
    for (const auto &e : kz::word::detail::readPackage(path))
        if (e.name == name)
            return QString::fromUtf8(e.data.data(), static_cast<qsizetype>(e.data.size()));
    return QString();
}

// A full disk for the documents saved while it lives.
class FullDisk {
public:
    FullDisk() : saved_(kz::word::detail::writeCall())
    {
        kz::word::detail::writeCall() = [](int, const void *, std::size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
    }
    ~FullDisk() { kz::word::detail::writeCall() = saved_; }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

private:
    kz::word::detail::WriteCall saved_;
};

// The shell opens that the script saw, by path.
inline QStringList opened(const kz::ui::Script &script)
{
    QStringList out;
    for (const auto &s : script.log())
        if (s.kind == kz::ui::Shown::Kind::Shell)
            out << s.text;
    return out;
}

}  // namespace documentstest
