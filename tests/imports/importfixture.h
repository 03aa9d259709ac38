#pragma once
// What the import tests share: a meet of one grade group (初一 with three
// classes, 初二 with one) and an asker that records every message and
// answers questions from queues.

#include "core/tasks/registration.h"
#include "meetfixture.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace kz::test {

struct Recorder {
    // Every message in order, those on what was done among them.
    QStringList told;
    QStringList titles;
    // The messages told as done (a class stored), in order.
    QStringList done;
    std::deque<bool> yes;  // answers to Yes/No questions
    QStringList asked;
    std::function<void()> whileAsked;  // runs while a Yes/No question is open
    std::deque<std::optional<kz::launch::NameAnswer>> corrections;
    std::vector<kz::launch::NameQuestion> questions;

    kz::Asker asker();
};

class ImportTest : public DataFileTest {
protected:
    void SetUp() override;

    // The athletes of a class: "name/sex" in id order.
    QStringList athletes(const QString &grade, int cls);
    // An athlete's entries by event name, a combined-event component as
    // "event[combined]", sorted.
    QStringList entries(const QString &name);
    QString leaders(const QString &grade, int cls);
    qint64 count(const char *table);

    int meet = 0;
};

// Lines joined by CR LF in the code page of the web registration file.
QByteArray webFile(const QStringList &lines);

// The overwrite question about a class label, its record at where (a file,
// and a line of the web registration file).
QString overwriteQuestion(const QString &classLabel, const QString &where);

}  // namespace kz::test
