#pragma once
// Inside the document layer: the zip package and the text rules shared by the
// writer and the reader. Not part of the layer's interface.

#include "platform/word/word.h"

#include <cstddef>
#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

namespace kz::word::detail {

struct ZipEntry {
    std::string name;
    std::string data;
};

// What the reader takes in by default (ReadLimits, word.h), and how deep a
// part may nest: Word's parts nest a few dozen elements deep, and the limit
// keeps the reader far from exhausting the stack whatever the caller allows.
inline constexpr std::size_t kMaxPartBytes = ReadLimits{}.partBytes;
inline constexpr std::size_t kMaxPackageBytes = ReadLimits{}.packageBytes;
inline constexpr std::size_t kMaxEntries = ReadLimits{}.entries;
inline constexpr int kMaxDepth = 512;  // element nesting of a part
inline constexpr std::size_t kMaxTableCells = ReadLimits{}.tableCells;
// Runs and paragraphs of one text box that formatting may touch.
inline constexpr std::size_t kMaxBoxParts = 20000;

// Reads every entry of the package at `path` within `limits`. Throws Error
// (NotFound, OldFormat, NotDocx, Damaged, TooLarge) with a message naming the
// file. Entry names are unique by partKey.
std::vector<ZipEntry> readPackage(const QString &path, const ReadLimits &limits = {});
// Writes the entries as a new zip at `path` (replacing a file there), through
// saveFile. Throws Error(Write) naming the file and, where the system told
// it, the cause.
void writePackage(const QString &path, const std::vector<ZipEntry> &entries);

// Puts `bytes` at `path` whole or not at all: they are written to a hidden
// temporary file beside it (".~kzsave." and ten letters or digits), locked
// while it is written, which one rename then puts in place. A save killed
// half-way leaves that file; each save first removes those of its folder that
// no running save holds. Throws Error(Write) as writePackage does.
void saveFile(const QString &path, const std::string &bytes);
// The system call through which saveFile writes; tests put a failing one in
// its place to meet a full or failing disk.
using WriteCall = ssize_t (*)(int fd, const void *data, std::size_t size);
WriteCall &writeCall();

// Valid UTF-8 with the characters XML 1.0 forbids removed. Tab, line feed and
// carriage return stay; "\v" stays too (the writer turns it into a line break).
std::string cleanText(const QString &text);
std::string cleanText(std::string_view utf8);
// The text cut at "\r\n", "\r" and "\n" into cleaned paragraphs (at least one).
std::vector<std::string> paragraphsOf(const QString &text);
// Appends `text` escaped for XML content and attribute values.
void appendEscaped(std::string &out, std::string_view text);

QString fileName(const QString &path);  // the path as shown in messages
std::string asciiLower(std::string s);
// A part name or a relationship target from the package root as the key
// parts are compared by: no leading "/", "." and ".." resolved, ASCII case
// folded (the way package part names compare).
std::string partKey(std::string_view name);

}  // namespace kz::word::detail
