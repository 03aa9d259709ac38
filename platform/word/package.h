#pragma once
// Inside the document layer: the zip package and the text rules shared by the
// writer and the reader. Not part of the layer's interface.

#include "platform/word/word.h"

#include <string>
#include <string_view>
#include <vector>

namespace kz::word::detail {

struct ZipEntry {
    std::string name;
    std::string data;
};

// Reads every entry of the package at `path`. Throws Error (NotFound,
// OldFormat, NotDocx, Damaged) with a message naming the file.
std::vector<ZipEntry> readPackage(const QString &path);
// Writes the entries as a new zip at `path` (replacing a file there).
void writePackage(const QString &path, const std::vector<ZipEntry> &entries);

// Valid UTF-8 with the characters XML 1.0 forbids removed. Tab, line feed and
// carriage return stay; "\v" stays too (the writer turns it into a line break).
std::string cleanText(const QString &text);
std::string cleanText(std::string_view utf8);
// The text cut at "\r\n", "\r" and "\n" into cleaned paragraphs (at least one).
std::vector<std::string> paragraphsOf(const QString &text);
// Appends `text` escaped for XML content and attribute values.
void appendEscaped(std::string &out, std::string_view text);

QString fileName(const QString &path);  // the path as shown in messages

}  // namespace kz::word::detail
