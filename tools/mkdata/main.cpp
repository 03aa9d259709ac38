// kz_mkdata <schema.sql> <builtin.sql> <out.dat>
//
// Builds a data file from the two scripts. An existing out.dat is left as it
// is (a note, exit 0): the build runs this for the program folder, where the
// file may hold a school's data.

#include "data/datafile.h"
#include "platform/db/db.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <exception>

namespace {

bool readText(const QString &path, QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    text = QString::fromUtf8(f.readAll());
    return true;
}

void say(std::FILE *to, const QString &text)
{
    std::fprintf(to, "kz_mkdata: %s\n", text.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: kz_mkdata <schema.sql> <builtin.sql> <out.dat>\n");
        return 2;
    }
    const QString schemaPath = QFile::decodeName(argv[1]);
    const QString builtinPath = QFile::decodeName(argv[2]);
    const QString out = QFile::decodeName(argv[3]);

    const QFileInfo target(out);
    if (target.exists() || target.isSymLink()) {
        say(stdout, out + QStringLiteral(" exists, kept"));
        return 0;
    }
    QString schema, builtin;
    if (!readText(schemaPath, schema)) {
        say(stderr, QStringLiteral("cannot read ") + schemaPath);
        return 1;
    }
    if (!readText(builtinPath, builtin)) {
        say(stderr, QStringLiteral("cannot read ") + builtinPath);
        return 1;
    }
    try {
        kz::data::buildDataFile(out, schema, builtin);
    } catch (const kz::data::FileExists &) {
        say(stdout, out + QStringLiteral(" exists, kept"));
        return 0;
    } catch (const kz::db::Error &e) {
        say(stderr, e.message());
        return 1;
    } catch (const std::exception &e) {
        say(stderr, QString::fromLocal8Bit(e.what()));
        return 1;
    }
    say(stdout, QStringLiteral("wrote ") + out);
    return 0;
}
