#include "printwire/envelope.h"

namespace kz::printwire {

QString cleanText(QString text)
{
    text.remove(fieldSeparator);
    text.remove(recordSeparator);
    text.remove(cellSeparator);
    return text;
}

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
