#pragma once
// The plain print job: a header record and list records.
//
//   job     = header ( "∏" record )*
//   header  = kind ( "∑" field )* [ "∑" ]
//   record  = ( item "∑" )*          check-in and score sheet jobs
//           | ( cell "€" )*          certificate jobs
//   item    = cell ( "€" cell )*
// Nothing inside a text is escaped, so every text put into a job passes
// through cleanText() first: a typed separator could otherwise shift the
// fields the helper reads.

#include <QList>
#include <QString>
#include <QStringList>

namespace kz::printwire {

inline constexpr QChar fieldSeparator(u'∑');
inline constexpr QChar recordSeparator(u'∏');
inline constexpr QChar cellSeparator(u'€');

// The kind tokens (field 0, compared case-sensitively): Kavora writes them,
// Velpa picks the job's builder by them.
inline const QString checkInKind = QStringLiteral("cvoeirxzmz");
inline const QString scoreSheetKind = QStringLiteral("dlvZzwMdsT");
inline const QString certificateKind = QStringLiteral("RKLAqxJJNW");
inline constexpr int kindLength = 10;

// Velpa's argument, in place of a job, that Kavora's competition window
// starts it with, followed by Kavora's process id: Velpa then keeps the
// print server with its LibreOffice started until Kavora ends it (or ends).
inline const QString warmArgument = QStringLiteral("--warm");

// What the warm holder writes on its standard output, a line each time it
// changes: while the print server's LibreOffice starts, how long the start
// has waited and the most it may take (ms); a bound of 0 once no start is
// under way. Kavora follows its own jobs by the job lines below.
QString officeStartLine(qint64 waitedMs, int boundMs);
// The two numbers of such a line; false when it is not one.
bool readOfficeStartLine(const QString &line, qint64 &waitedMs, int &boundMs);

// And for each job a Velpa hands the server, named by that Velpa's process
// id (the one Kavora started with the job): while the job waits for the
// server's LibreOffice to start, how much is left of the start's bound (ms;
// 0 once it no longer waits for it), and once the job has ended (printed,
// or given up).
struct JobStanding {
    qint64 sender = 0;
    bool ended = false;
    qint64 leftMs = 0;  // not ended: left of the start it waits for; 0: it waits for none
};
QString jobWaitLine(qint64 sender, qint64 leftMs);
QString jobEndLine(qint64 sender);
// The standing such a line gives; false when it is not one.
bool readJobLine(const QString &line, JobStanding &standing);

// The text with the three separator characters removed.
QString cleanText(QString text);

// Builds a job from its parts, cleaning every text it is given.
class JobWriter {
public:
    explicit JobWriter(const QString &kind) : text_(kind) {}
    // A header field, followed by "∑".
    void field(const QString &value);
    void field(qint64 value) { field(QString::number(value)); }
    // The optional "∑" that ends a header (check-in and certificate jobs).
    void closeHeader() { text_ += fieldSeparator; }
    // Starts the next list record.
    void record() { text_ += recordSeparator; }
    // An item of the current record: its cells joined by "€", ended by "∑".
    void item(const QStringList &cells);
    // Cells each ended by "€" (a certificate record).
    void endedCells(const QStringList &cells);
    const QString &text() const { return text_; }

private:
    QString text_;
};

// A decoded job taken apart: records (0 the header), each split at "∑" into
// pieces, each piece split at "€" into cells. The header's fields are the
// first cells of record 0's pieces; an item of a list record is one piece.
using JobTree = QList<QList<QStringList>>;
JobTree split(const QString &plain);

}  // namespace kz::printwire
