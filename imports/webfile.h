#pragma once
// The web registration file: GBK text (read as GB18030, which holds what
// browsers write for GB2312 pages), one line per class between
// "DAKZ3 start" and "DAKZ3 end", each line
//   grade|class|leaders$name|event;event;%…$name|…%…$…
// (men, then women). The whole file is checked before any class is stored.

#include "imports/classstore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace kz::imports {

// The largest web registration file read: a school's is well below 1 MB
// (a line of some kilobytes per class), so a larger one is no such file.
constexpr qint64 webFileLimit = qint64(4) << 20;

// The record lines of a file, or the refusal of the first format check
// that fails (the file stays unread beyond it).
struct WebFile {
    QStringList records;
    qsizetype firstLine = 0;  // the file's line of records[0], from 1
    QString refusal;  // empty: the records may be stored
};
WebFile parseWebFile(const QByteArray &bytes);

// Stores one record line through the class store; false when the class was
// refused (told to the user, naming source) or the overwrite was declined.
bool savewebbm(kz::db::Database &d, int meet, const QString &line, const RecordSource &source, ImportRun &run,
               QString *storedLabel = nullptr);

// Task 16: the file at path, every class in it. progress: 0..1. Every
// message names the file (and the line it is about).
kz::task::RegistrationImportOutput readwebbm(kz::db::Database &d, int meet, const QString &path,
                                             kz::task::Context &context, const Asker &asker);

}  // namespace kz::imports
