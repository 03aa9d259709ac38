#include "printhelper/checkinsheets.h"

namespace kz::printhelper {

CheckInJob readCheckInJob(const JobTree &job)
{
    CheckInJob j;
    j.layout = numberField(headerField(job, 1));
    j.laneCount = numberField(headerField(job, 2));
    j.title = kz::sheets::titleOfJobField(headerField(job, 3));
    j.heading = headerField(job, 5);
    j.unit = headerField(job, 6);
    j.session = readSession(job, 7);
    for (qsizetype r = 1; r < job.size(); ++r) {
        std::vector<kz::sheets::Entry> entries;
        // Every item ends with "∑": the last piece is the empty rest.
        for (qsizetype k = 0; k + 1 < job[r].size(); ++k) {
            const QStringList &cells = job[r][k];
            kz::sheets::Entry e;
            e.order = numberField(cells.value(0));
            e.classLabel = cells.value(1);
            e.bib = cells.value(2);
            e.name = cells.value(3);
            entries.push_back(e);
        }
        j.heats.push_back(std::move(entries));
    }
    return j;
}

QString buildCheckInSheets(kz::word::Document &doc, const CheckInJob &job)
{
    const kz::sheets::SheetParams params = kz::sheets::SheetParams::printHelper();
    int laneCount = job.laneCount;
    for (std::size_t i = 0; i < job.heats.size(); ++i) {
        const int heat = int(i) + 1;
        const kz::sheets::HeatHeading heading{job.title, job.heading, heat, job.unit};
        kz::sheets::LanesOutcome lanes;
        try {
            // The helper's lanes grow to the entries, so too many lanes is
            // the one refusal (a lane outside is checked before sending).
            if (!kz::sheets::appendSheet(doc, job.layout, heading, job.heats[i], laneCount, params, &lanes) &&
                lanes.status == kz::sheets::LanesOutcome::Status::TooManyLanes)
                return QStringLiteral("第%1组的道次太多（%2道），无法打印检录表。").arg(heat).arg(lanes.laneCount);
        } catch (const kz::word::Error &e) {
            return notPrinted(QStringLiteral("第%1组的检录表无法排版：%2").arg(heat).arg(e.message()),
                              QStringLiteral("检录表"));
        }
        // The lanes layout may raise the count; later heats keep it.
        if (job.layout == int(kz::sheets::Layout::Lanes) && lanes.laneCount > laneCount)
            laneCount = lanes.laneCount;
    }
    return QString();
}

QString printjianlubiao(const JobTree &tree, const PrintRun &run)
{
    const CheckInJob job = readCheckInJob(tree);
    kz::word::Document doc = openDocument(job.session);
    if (const QString failed = buildCheckInSheets(doc, job); !failed.isEmpty())
        return failed;
    // The trials and heights sheets stand on turned pages.
    const bool turned = job.layout == int(kz::sheets::Layout::Trials) || job.layout == int(kz::sheets::Layout::Heights);
    return printDocument(doc, job.session, QStringLiteral("检录表"), run, turned);
}

}  // namespace kz::printhelper
