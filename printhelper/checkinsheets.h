#pragma once
// The check-in sheets of a check-in sheet job: one section per heat in the
// layout the job names, in one document.

#include "printhelper/intake.h"
#include "printhelper/session.h"
#include "sheets/checkin.h"

#include <vector>

namespace kz::printhelper {

// The job's header and heats, read by field number.
struct CheckInJob {
    int layout = 0;
    int laneCount = 0;
    QString title;      // from field 3
    QString heading;    // field 5
    QString unit;       // field 6
    SessionSettings session;
    std::vector<std::vector<kz::sheets::Entry>> heats;
};

CheckInJob readCheckInJob(const JobTree &job);

// Appends every heat's sheet to doc; empty when it worked, else the user's
// words for the heat that could not be laid out.
QString buildCheckInSheets(kz::word::Document &doc, const CheckInJob &job);

// The builder of the token "cvoeirxzmz": reads, builds, prints. Empty when
// printed, else what failed.
QString printjianlubiao(const JobTree &job, const PrintRun &run);

}  // namespace kz::printhelper
