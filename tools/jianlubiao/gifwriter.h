#pragma once
// A small GIF89a writer: Qt reads GIF but cannot write it, and the check-in
// sheet samples of the help folder are GIF pictures.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kz::gif {

// The image as one GIF picture (no animation, no transparency). Images with
// more than 256 colours are reduced to a 256-colour palette first. An empty
// image gives an empty array.
QByteArray encode(const QImage &image);

// Writes encode(image) to path; false when the file cannot be written.
bool write(const QImage &image, const QString &path);

}  // namespace kz::gif
