#pragma once
// The command line of a benchmark program, read before anything runs:
// --help (or -h) prints how to run it and ends it with status 0; an argument
// it does not know, or an option without its value or with a wrong one,
// prints the same to stderr and ends it with status 2, also beside --help.
// Needs no more than Qt Core.

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

namespace kz::bench {

class CommandLine {
public:
    // about: what the program runs and prints, a line or a few.
    explicit CommandLine(QString about) : about_(std::move(about)) {}

    // An option with a whole number of at least least.
    CommandLine &count(const char *name, int &into, const char *help, int least = 1);
    // An option with a number of at least least.
    CommandLine &number(const char *name, double &into, const char *help, double least = 0);
    // An option with a text (a folder, ...).
    CommandLine &text(const char *name, QString &into, const char *help);
    // An option with no value: given, it is set.
    CommandLine &flag(const char *name, bool &into, const char *help);
    // An option whose value is one of choices.
    CommandLine &choice(const char *name, QString &into, const QStringList &choices, const char *help);

    // Reads the arguments into the options: -1 when the program is to run,
    // else the status it is to end with, its usage printed.
    int read(int argc, const char *const *argv) const;
    // How to run it: the program's name, what it does, every option with its
    // default (where the help does not say it).
    QString usage(const QString &program) const;

private:
    struct Option {
        QString name;
        QString value;  // what the value is ("N", "KIND"); empty for a flag
        QString help;
        // Takes the value; false when it is wrong.
        std::function<bool(const QString &)> take;
    };
    CommandLine &add(const char *name, const char *value, QString help, std::function<bool(const QString &)> take);

    QString about_;
    std::vector<Option> options_;
};

}  // namespace kz::bench
