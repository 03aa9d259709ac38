/*
 * Turns a program's arguments into values in its own variables. Each public adder stores an Option
 * whose take function checks one text and writes it through a captured reference, so those
 * variables must still exist when read() runs. read() looks up each argument and calls take, while
 * usage() lays out the same options as text. Defaults are put into the help when an option is
 * added, so variables need their default values before that.
 */
#include "benchoptions.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace kz::bench {

namespace {

// " (default X)" unless the help says its default itself.
QString withDefault(const char *help, const QString &value)
{
    // Help that mentions "default" anywhere is left alone, and so is an option whose value is
    // empty. Otherwise "class teachers adding at once" with 24 becomes "class teachers adding at
    // once (default 24)".
    const QString text = QString::fromUtf8(help);
    return text.contains(QStringLiteral("default")) || value.isEmpty()
               ? text
               : text + QStringLiteral(" (default %1)").arg(value);
}

// Takes a number no smaller than least.
template <class Number>
std::function<bool(const QString &)> atLeast(Number &into, Number least)
{
    // Holds into by reference but least by value, as least is gone once atLeast returns. A refused
    // text leaves the variable as it was: with least 1, both "0" and "ten" are refused.
    return [&into, least](const QString &v) {
        bool ok = false;
        Number n{};
        if constexpr (std::is_integral_v<Number>)
            n = v.toInt(&ok);
        else
            n = v.toDouble(&ok);
        if (!ok || n < least)
            return false;
        into = n;
        return true;
    };
}

}  // namespace

CommandLine &CommandLine::add(const char *name, const char *value, QString help,
                              std::function<bool(const QString &)> take)
{
    options_.push_back({QString::fromLatin1(name), QString::fromLatin1(value), std::move(help), std::move(take)});
    return *this;
}

CommandLine &CommandLine::count(const char *name, int &into, const char *help, int least)
{
    return add(name, "N", withDefault(help, QString::number(into)), atLeast(into, least));
}

CommandLine &CommandLine::number(const char *name, double &into, const char *help, double least)
{
    return add(name, "X", withDefault(help, QString::number(into)), atLeast(into, least));
}

CommandLine &CommandLine::text(const char *name, QString &into, const char *help)
{
    return add(name, "TEXT", withDefault(help, into), [&into](const QString &v) {
        into = v;
        return !v.isEmpty();
    });
}

CommandLine &CommandLine::flag(const char *name, bool &into, const char *help)
{
    // The empty value name is what marks a flag: read() then takes no further argument for it, and
    // usage() shows the name alone.
    return add(name, "", QString::fromUtf8(help), [&into](const QString &) {
        into = true;
        return true;
    });
}

CommandLine &CommandLine::choice(const char *name, QString &into, const QStringList &choices, const char *help)
{
    // Unlike count, number and text, this adds no default to the help, so a caller who wants it
    // shown writes it there. The choice must match exactly, upper and lower case included.
    return add(name, "KIND", QString::fromUtf8(help) + QStringLiteral("; one of: ") + choices.join(QStringLiteral(", ")),
               [&into, choices](const QString &v) {
                   if (!choices.contains(v))
                       return false;
                   into = v;
                   return true;
               });
}

QString CommandLine::usage(const QString &program) const
{
    QString synopsis = QStringLiteral("Usage: ") + program;
    // Width of the widest left column, which the help texts line up behind. "--slow-threads N"
    // makes it 16, and the two added below put the help 18 characters after the indent.
    qsizetype width = 10;  // "-h, --help"
    for (const Option &o : options_) {
        synopsis += QStringLiteral(" [") + o.name + (o.value.isEmpty() ? QString() : QLatin1Char(' ') + o.value) +
                    QLatin1Char(']');
        width = std::max(width, o.name.size() + 1 + o.value.size());
    }
    QString text = synopsis + QStringLiteral("\n       ") + program + QStringLiteral(" --help\n") + about_ +
                   (about_.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n"));
    for (const Option &o : options_) {
        const QString left = o.value.isEmpty() ? o.name : o.name + QLatin1Char(' ') + o.value;
        text += QStringLiteral("  ") + left.leftJustified(width + 2) + o.help + QLatin1Char('\n');
    }
    text += QStringLiteral("  ") + QStringLiteral("-h, --help").leftJustified(width + 2) +
            QStringLiteral("print this and end, running nothing\n");
    return text;
}

int CommandLine::read(int argc, const char *const *argv) const
{
    const QString program = QFileInfo(QString::fromLocal8Bit(argc > 0 ? argv[0] : "bench")).fileName();
    // Every argument is read before --help counts: a line with a wrong one
    // is refused whatever else it asks.
    bool help = false;
    QString wrong;
    for (int i = 1; i < argc && wrong.isEmpty(); ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // The help names are tested before the result of this search, so an option added as
        // "--help" or "-h" would not be reached. An option with a value takes the next argument
        // whatever it looks like: "--teachers --help" hands "--help" to take, which refuses it as
        // a number. An option given twice keeps its last value.
        const auto o = std::find_if(options_.begin(), options_.end(), [&](const Option &x) { return x.name == arg; });
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h"))
            help = true;
        else if (o == options_.end() || (!o->value.isEmpty() && i + 1 >= argc))
            wrong = arg;
        else if (o->value.isEmpty())
            o->take({});
        else if (const QString v = QString::fromLocal8Bit(argv[++i]); !o->take(v))
            wrong = arg + QLatin1Char(' ') + v;
    }
    if (!wrong.isEmpty()) {
        std::fprintf(stderr, "%s: %s: unknown option or wrong value\n%s", qPrintable(program), qPrintable(wrong),
                     qPrintable(usage(program)));
        return 2;
    }
    if (help) {
        std::printf("%s", qPrintable(usage(program)));
        return 0;
    }
    // Below any exit status used here, so callers test for end >= 0 to know they must stop.
    return -1;
}

}  // namespace kz::bench
