#pragma once
// Shared procedures around documents. (The grid windows' wheel hook:
// desktop/module2.h.)

#include <QString>

namespace Module2 {

// A free path for a new document in the user's documents folder: name.docx,
// else name1.docx … name1000.docx; "" when all are taken. A name is taken by
// a file of that name or by a word processor's lock file of it. Path
// separators and control characters in the name are replaced first.
QString getdocname(const QString &name);

// The user's documents folder (created when missing).
QString documentsFolder();

// A user-typed text made safe as one file name component.
QString safeFileName(const QString &name);

}  // namespace Module2
