/*
 * Writes and reads the warm holder's one-line status messages, and builds and splits the plain
 * print job. The line writers clamp times at 0, and the readers refuse anything below that or of
 * another shape. JobWriter appends to one string and cleans the texts of fields, items and cells
 * on the way in, which lets split() cut at the separators without any escape rule.
 */
#include "printwire/envelope.h"

namespace kz::printwire {

namespace {
const QString officeStartWord = QStringLiteral("office-start");
}

QString officeStartLine(qint64 waitedMs, int boundMs)
{
    return QStringLiteral("%1 %2 %3").arg(officeStartWord).arg(qMax<qint64>(0, waitedMs)).arg(qMax(0, boundMs));
}

// Empty parts count as words, so a doubled space inside the line makes it fail. On false, waitedMs
// and boundMs keep their old values.
bool readOfficeStartLine(const QString &line, qint64 &waitedMs, int &boundMs)
{
    const QStringList words = line.trimmed().split(QLatin1Char(' '));
    if (words.size() != 3 || words[0] != officeStartWord)
        return false;
    bool waitedOk = false, boundOk = false;
    const qint64 waited = words[1].toLongLong(&waitedOk);
    const int bound = words[2].toInt(&boundOk);
    if (!waitedOk || !boundOk || waited < 0 || bound < 0)
        return false;
    waitedMs = waited;
    boundMs = bound;
    return true;
}

namespace {
const QString jobWaitWord = QStringLiteral("job-wait");
const QString jobEndWord = QStringLiteral("job-end");
}  // namespace

QString jobWaitLine(qint64 sender, qint64 leftMs)
{
    return QStringLiteral("%1 %2 %3").arg(jobWaitWord).arg(sender).arg(qMax<qint64>(0, leftMs));
}

QString jobEndLine(qint64 sender) { return QStringLiteral("%1 %2").arg(jobEndWord).arg(sender); }

bool readJobLine(const QString &line, JobStanding &standing)
{
    const QStringList words = line.trimmed().split(QLatin1Char(' '));
    const bool wait = words.size() == 3 && words[0] == jobWaitWord;
    if (!wait && !(words.size() == 2 && words[0] == jobEndWord))
        return false;
    // leftOk starts true because a job-end line has no third word to parse.
    bool senderOk = false, leftOk = true;
    const qint64 sender = words[1].toLongLong(&senderOk);
    const qint64 left = wait ? words[2].toLongLong(&leftOk) : 0;
    if (!senderOk || !leftOk || sender <= 0 || left < 0)
        return false;
    standing = {sender, !wait, left};
    return true;
}

QString cleanText(QString text)
{
    text.remove(fieldSeparator);
    text.remove(recordSeparator);
    text.remove(cellSeparator);
    return text;
}

// The separator goes in front, since the constructor leaves the kind without one: kind K and field
// 7 give K∑7.
void JobWriter::field(const QString &value)
{
    text_ += fieldSeparator;
    text_ += cleanText(value);
}

void JobWriter::item(const QStringList &cells)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i)
            text_ += cellSeparator;
        text_ += cleanText(cells[i]);
    }
    text_ += fieldSeparator;
}

void JobWriter::endedCells(const QStringList &cells)
{
    for (const QString &cell : cells) {
        text_ += cleanText(cell);
        text_ += cellSeparator;
    }
}

// Empty parts are kept, so later fields hold their positions. An ended item leaves an empty piece
// behind: a€b∑ gives the pieces [a, b] and [""].
JobTree split(const QString &plain)
{
    JobTree tree;
    for (const QString &record : plain.split(recordSeparator)) {
        QList<QStringList> pieces;
        for (const QString &piece : record.split(fieldSeparator))
            pieces.append(piece.split(cellSeparator));
        tree.append(pieces);
    }
    return tree;
}

}  // namespace kz::printwire
