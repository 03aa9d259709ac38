// kz_fuzzword: a plain mutational fuzzer of the document layer's reader.
//
//   kz_fuzzword [--seconds N] [--jobs N] [--memory-mb N] [--stack-kb N]
//               [--hang-seconds N] [--slow-ms N] [--seed N] [--out DIR]
//   kz_fuzzword --run FILE...   reads each file as one input (to replay a finding)
//
// Each input is opened with the reader, every table, cell and text box is
// read, the boxes are changed and a copy is saved and opened again. Workers
// are forked processes with an address-space limit (memory-mb above what
// they map at start) and a small stack; the parent restarts a worker that
// dies and kills one that stops making progress. Findings, kept under
// DIR/findings with the input that caused them:
//   crash    the worker died of a signal (stack overflow, abort, ...)
//   hang     one input ran longer than hang-seconds
//   memory   std::bad_alloc: an allocation beyond the memory limit
//   escape   any exception other than the layer's own Error
//   copy     a saved copy that cannot be read again or reads other tables
//   harness  the worker died while making an input: a fault of this program
// The exit status is 0 when there were none.

#include "fuzzword.h"

#include "platform/word/word.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kz::word::Error;
using kz::word::OpenedDocument;

namespace {

// Filled by parse, which rejects zero or negative values for everything but slowMs and seed, so
// the rest of the program divides by and counts on positive numbers.
struct Options {
    int seconds = 60;
    int jobs = 1;
    int memoryMb = 1024;
    int stackKb = 1024;
    int hangSeconds = 30;  // a real hang takes minutes; a large input under load some seconds
    int slowMs = 0;  // when set, inputs slower than this are named on stderr
    // Zero asks main to take a seed from the clock; the one used is printed in the summary.
    std::uint64_t seed = 0;
    std::string out = "fuzzword-out";
    // Files to replay; when it is not empty, main forks no workers.
    std::vector<std::string> run;
};

// Indexed by the numeric value of Error::Kind, so the order here must follow that enum. The length
// also sizes the refused counters in Slot.
const char *const kKinds[] = {"NotFound", "NotDocx",   "OldFormat",  "Damaged", "MissingPart", "Write",
                              "NoSuchCell", "BadMerge", "BadTable", "Closed",  "TooLarge"};
constexpr int kKindCount = sizeof kKinds / sizeof *kKinds;

// The values index kFindingNames and Slot::findings, so a new kind needs its name at the same
// position and must stand before FindingCount. None stays first because the summary starts
// counting at Memory.
enum Finding { None, Memory, Escape, Copy, Crash, Hang, Harness, FindingCount };
const char *const kFindingNames[] = {"", "memory", "escape", "copy", "crash", "hang", "harness"};

// What a worker shares with the parent.
struct Slot {
    std::atomic<std::uint64_t> execs{0};
    std::atomic<std::uint64_t> opened{0};
    // Inputs the reader turned down with its own Error, by kind. These are expected outcomes and
    // do not affect the exit status.
    std::atomic<std::uint64_t> refused[kKindCount]{};
    std::atomic<std::uint64_t> findings[FindingCount]{};
    // Tells the parent whom to blame when the worker dies or stalls: true gives crash or hang,
    // false gives harness.
    std::atomic<bool> reading{false};  // false while the next input is made
    // Not atomic: the parent reads it only after waitpid has reported the worker gone.
    char seed[64]{};                   // label of the seed of the current input
};

// The outcome of one input. With finding None and kind -1 the input counts as opened; kind is set
// only when an Error stopped the first pass.
struct Result {
    Finding finding = None;
    int kind = -1;  // the Error kind when refused
    std::string what;
};

using Cells = std::vector<std::vector<QString>>;

// Flattens the tables into one list of rows, so that two readings can be compared with a single
// !=. Exceptions other than Error pass through to exercise, which reports them as findings.
Cells readTables(const OpenedDocument &doc)
{
    Cells all;
    int probed = 0;
    for (const kz::word::ReadTable &t : doc.tables()) {
        // One row past the end and column 0 too: those must say "no cell"
        // (asked of the first tables only, as each answer is an exception).
        const bool probe = ++probed <= 8;
        // Both loops run from 0 to one past the end, so a table of 2 rows and 3 columns yields 4
        // rows of 5 entries.
        for (int r = 0; r <= t.rows() + 1; ++r) {
            auto &row = all.emplace_back();
            for (int c = 0; c <= t.columns() + 1; ++c) {
                if (t.hasCell(r, c)) {
                    row.push_back(t.cellText(r, c));
                } else {
                    // The placeholder keeps later cells in their positions and makes a missing
                    // cell differ from an empty one when the readings are compared.
                    row.push_back(QStringLiteral("\u2400"));
                    if (!probe)
                        continue;
                    try {
                        (void)t.cellText(r, c);
                        row.back() = QStringLiteral("cellText of a missing cell did not throw");
                    } catch (const Error &) {
                    }
                }
            }
        }
    }
    return all;
}

// Runs one input through open, read, change, save and reopen, and turns whatever is thrown into a
// Result. Worker and replay share it, so a kept input goes through the same steps again.
Result exercise(const QString &input, const QString &copy)
{
    Result res;
    try {
        Cells before;
        {
            // The inner scope destroys the document and its boxes before the copy is opened.
            OpenedDocument doc = OpenedDocument::open(input);
            before = readTables(doc);
            std::vector<kz::word::TextBox> boxes = doc.textBoxes();
            for (kz::word::TextBox &box : boxes) {
                (void)box.text();
                (void)box.name();
                (void)(box.left() + box.top() + box.width() + box.height() + box.fontSize());
                // The values are awkward on purpose of coverage: non-ASCII text with a CR LF pair,
                // a tab and a vertical tab, then a negative top and a huge height.
                box.setText(QStringLiteral("改\r\n二\t行\v"));
                box.setLeft(12.5);
                box.setTop(-3);
                box.setWidth(200);
                box.setHeight(1e9);
                box.setFontSize(22);
                box.setFontColor(0xFF0000);
                box.removeFill();
            }
            // It walks the whole document, so once is enough.
            if (!boxes.empty())
                boxes.front().bringToFront();
            doc.saveAs(copy);
        }
        // Only Error is handled in here. A bad_alloc or foreign exception from reading the copy
        // falls to the outer handlers and is filed as memory or escape, not as copy.
        try {
            OpenedDocument again = OpenedDocument::open(copy);
            if (readTables(again) != before)
                res = {Copy, -1, "the saved copy reads other tables"};
        } catch (const Error &e) {
            // New box text may nest a level or two deeper than the limit.
            if (e.kind() != Error::Kind::TooLarge)
                res = {Copy, -1, std::string("the saved copy cannot be read: ") + e.what()};
        }
    } catch (const Error &e) {
        // An Error from any step up to and including saveAs ends here, so refused covers more than
        // a failed open.
        res.kind = static_cast<int>(e.kind());
    } catch (const std::bad_alloc &) {
        // Must stand before the std::exception handler, which would otherwise catch bad_alloc and
        // file it as escape.
        res = {Memory, -1, "std::bad_alloc"};
    } catch (const std::exception &e) {
        res = {Escape, -1, e.what()};
    } catch (...) {
        res = {Escape, -1, "unknown exception"};
    }
    return res;
}

// The first number in statm is the size of the whole address space in pages. If it cannot be read
// the result is 0, and the limit built on it is then memoryMb alone.
std::size_t mappedBytes()
{
    unsigned long pages = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Only the soft limits are changed, each capped at the hard limit, since setrlimit refuses a soft
// limit above it.
void limitSelf(const Options &o)
{
    rlimit as{};
    getrlimit(RLIMIT_AS, &as);
    // RLIMIT_AS counts everything already mapped, including the seeds inherited from the parent,
    // so the allowance is added on top. With the default, 1024 << 20 adds 1 GiB.
    as.rlim_cur = std::min<rlim_t>(as.rlim_max, mappedBytes() + (rlim_t(o.memoryMb) << 20));
    setrlimit(RLIMIT_AS, &as);
    rlimit st{};
    getrlimit(RLIMIT_STACK, &st);
    // Takes effect in the running process because the kernel checks the limit as the main thread's
    // stack grows. The default 1024 << 10 is 1 MiB.
    st.rlim_cur = std::min<rlim_t>(st.rlim_max, rlim_t(o.stackKb) << 10);
    setrlimit(RLIMIT_STACK, &st);
}

// Called by workers for findings they survive and by the parent for crashes, hangs and harness
// faults, so several processes may append to the same log.
void keepFinding(const Options &o, Finding f, const std::string &input, const std::string &tag,
                 const std::string &what, const char *seed)
{
    // The counter is per process, and a forked worker starts with the parent's value; the process
    // id in the name keeps the files apart, as in crash-w0-4321-1.docx.
    static int n = 0;
    const fs::path dir = fs::path(o.out) / "findings";
    const std::string name = std::string(kFindingNames[f]) + "-" + tag + "-" + std::to_string(getpid()) + "-" +
                             std::to_string(++n) + ".docx";
    std::error_code ec;
    // The error code overload keeps a failed copy from throwing: the finding is still logged if
    // the worker died before it wrote any input.
    fs::copy_file(input, dir / name, fs::copy_options::overwrite_existing, ec);
    std::ofstream(dir / "log.txt", std::ios::app) << name << "  seed \"" << seed << "\": " << what << "\n";
    std::cerr << "finding: " << kFindingNames[f] << " (" << what << ") kept as " << (dir / name).string() << "\n";
}

fs::path workerDir(const Options &o, int index) { return fs::path(o.out) / ("w" + std::to_string(index)); }

// The body of a forked child: it makes inputs and reads them until the deadline, reporting through
// its slot. The deadline is tested between inputs only, so the last one may run past it.
[[noreturn]] void worker(const Options &o, int index, std::uint64_t seed, Slot &slot, std::vector<fuzzword::Seed> &seeds,
                         Clock::time_point deadline)
{
    limitSelf(o);
    fuzzword::Rng rng(seed);
    // Running sums of the weights. Weights 3, 1, 2 give 3, 4, 6.
    std::vector<int> cumulative;
    int total = 0;
    for (const auto &s : seeds)
        cumulative.push_back(total += s.weight);
    const fs::path dir = workerDir(o, index);
    const std::string input = (dir / "current.docx").string();
    const QString qInput = QString::fromStdString(input);
    const QString qCopy = QString::fromStdString((dir / "copy.docx").string());
    while (Clock::now() < deadline) {
        // With sums 3, 4, 6, r lies in 0 to 5 and upper_bound finds the first sum above it: 0 to 2
        // pick seed 0, 3 picks seed 1, 4 and 5 pick seed 2. This needs a total above zero.
        const int r = static_cast<int>(fuzzword::below(rng, static_cast<std::size_t>(total)));
        const auto &s = seeds[static_cast<std::size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), r) -
                                                       cumulative.begin())];
        // Cleared before any work on the next input, so a death while mutating or zipping is not
        // charged to the reader.
        slot.reading = false;
        std::snprintf(slot.seed, sizeof slot.seed, "%s", s.label.c_str());
        try {
            fuzzword::Package package = s.package;
            // The two draws are independent, so about 8.5% of inputs (10% of 85%) go through
            // neither mutator.
            if (fuzzword::chance(rng, 90))
                fuzzword::mutatePackage(package, seeds, rng);
            fuzzword::Zip zip = fuzzword::buildZip(package);
            if (fuzzword::chance(rng, 15))
                fuzzword::mutateZip(zip, rng);
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before exercise opens it.
            std::ofstream(input, std::ios::binary | std::ios::trunc).write(zip.bytes.data(),
                                                                           static_cast<std::streamsize>(zip.bytes.size()));
        } catch (const std::exception &) {
            // execs is not raised here, so if this goes on for longer than hang-seconds the parent
            // sees a stall and, with reading false, files it as harness.
            continue;  // the harness itself ran short of memory: no input
        }
        slot.reading = true;
        const Clock::time_point began = Clock::now();
        const Result res = exercise(qInput, qCopy);
        if (o.slowMs > 0) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count();
            if (ms > o.slowMs)
                std::cerr << "slow: " << ms << " ms, seed \"" << slot.seed << "\", " << fs::file_size(input)
                          << " bytes\n";
        }
        if (res.finding != None) {
            slot.findings[res.finding]++;
            keepFinding(o, res.finding, input, "w" + std::to_string(index), res.what, slot.seed);
        } else if (res.kind >= 0 && res.kind < kKindCount) {
            slot.refused[res.kind]++;
        } else {
            slot.opened++;
        }
        // Raised last, because the parent takes a change in this counter as the sign of progress.
        // For an input that kills the worker, the parent raises it instead.
        slot.execs++;
    }
    std::fflush(nullptr);
    // Leaves without running the exit handlers and static destructors inherited from the parent.
    // Status 0 tells the parent that this was a normal end.
    _exit(0);
}

// Runs the files in this very process under the same limits, so a crash ends the replay itself and
// no parent watches for hangs. Each copy is written beside its input and left there.
int replay(const Options &o)
{
    limitSelf(o);
    int bad = 0;
    for (const std::string &file : o.run) {
        const Result res = exercise(QString::fromStdString(file), QString::fromStdString(file + ".copy.docx"));
        std::cout << file << ": ";
        if (res.finding != None)
            std::cout << kFindingNames[res.finding] << ": " << res.what << "\n";
        else if (res.kind >= 0)
            std::cout << "refused (" << kKinds[res.kind] << ")\n";
        else
            std::cout << "opened\n";
        bad += res.finding != None;
    }
    return bad ? 1 : 0;
}

// Returns false for unknown options, missing values and numbers out of range. A value that is not
// a number makes stoull throw, which main answers with the same usage text.
bool parse(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto number = [&](auto &into) {
            if (i + 1 >= argc)
                return false;
            // stoull accepts a minus sign and wraps, but the cast to int turns "-1" back into -1,
            // which the range check at the end rejects.
            into = static_cast<std::remove_reference_t<decltype(into)>>(std::stoull(argv[++i]));
            return true;
        };
        bool ok = true;
        if (a == "--seconds") ok = number(o.seconds);
        else if (a == "--jobs") ok = number(o.jobs);
        else if (a == "--memory-mb") ok = number(o.memoryMb);
        else if (a == "--stack-kb") ok = number(o.stackKb);
        else if (a == "--hang-seconds") ok = number(o.hangSeconds);
        else if (a == "--slow-ms") ok = number(o.slowMs);
        else if (a == "--seed") ok = number(o.seed);
        else if (a == "--out" && i + 1 < argc) o.out = argv[++i];
        else if (a == "--run") {
            // Takes all remaining arguments as files, so other options must come before --run.
            while (i + 1 < argc)
                o.run.push_back(argv[++i]);
            ok = !o.run.empty();
        } else ok = false;
        if (!ok)
            return false;
    }
    return o.seconds > 0 && o.jobs > 0 && o.memoryMb > 0 && o.stackKb > 0 && o.hangSeconds > 0 && o.slowMs >= 0;
}

}  // namespace

int main(int argc, char **argv)
{
    Options o;
    try {
        if (!parse(argc, argv, o))
            throw std::invalid_argument("usage");
    } catch (const std::exception &) {
        std::cerr << "usage: kz_fuzzword [--seconds N] [--jobs N] [--memory-mb N] [--stack-kb N]\n"
                     "                   [--hang-seconds N] [--slow-ms N] [--seed N] [--out DIR]\n"
                     "       kz_fuzzword --run FILE...\n";
        return 2;
    }
    if (!o.run.empty())
        return replay(o);
    if (o.seed == 0)
        o.seed = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());

    // Existing folders are kept, so findings and log lines of earlier runs in the same place
    // remain.
    fs::create_directories(fs::path(o.out) / "findings");
    fs::create_directories(fs::path(o.out) / "seeds");
    for (int i = 0; i < o.jobs; ++i)
        fs::create_directories(workerDir(o, i));
    fs::create_directories(fs::path(o.out) / "scratch");
    std::vector<fuzzword::Seed> seeds = fuzzword::buildSeeds((fs::path(o.out) / "scratch").string());
    for (fuzzword::Seed &s : seeds) {
        // Deflated once here, so workers only deflate what they change.
        const fuzzword::Zip zip = fuzzword::buildZip(s.package);
        // Seeds whose zip reaches 1 MiB are still used but not written out.
        if (zip.bytes.size() < (std::size_t(1) << 20))
            std::ofstream((fs::path(o.out) / "seeds" / (s.label + ".docx")).string(), std::ios::binary)
                .write(zip.bytes.data(), static_cast<std::streamsize>(zip.bytes.size()));
    }

    // Shared and anonymous, so the forked workers write to the same pages the parent reads. It has
    // to be mapped before the first fork.
    auto *board = static_cast<Slot *>(
        mmap(nullptr, sizeof(Slot) * static_cast<std::size_t>(o.jobs), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    if (board == MAP_FAILED) {
        std::perror("mmap");
        return 2;
    }
    // The slots are constructed once, not at each launch, so the counts of a dead worker carry
    // over to its successor.
    for (int i = 0; i < o.jobs; ++i)
        new (&board[i]) Slot;

    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::seconds(o.seconds);
    // The parent's own record of a worker; pid is -1 when none is running in that position.
    struct Live {
        pid_t pid = -1;
        std::uint64_t lastExecs = 0;
        Clock::time_point lastProgress;
    };
    std::vector<Live> live(static_cast<std::size_t>(o.jobs));
    std::uint64_t starts = 0;
    auto launch = [&](int i) {
        // starts grows with every launch, in the parent, so a restarted worker gets a new random
        // sequence instead of repeating the inputs that ended the one before.
        const std::uint64_t seed = o.seed + 0x9E3779B97F4A7C15ull * ++starts;
        // Text still buffered at the fork would be copied into the child and printed twice.
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0)
            worker(o, i, seed, board[i], seeds, deadline);
        // Reached by the parent only, as worker does not return. The current count is the
        // baseline, since the slot keeps its total across restarts.
        live[static_cast<std::size_t>(i)] = {pid, board[i].execs.load(), Clock::now()};
    };
    for (int i = 0; i < o.jobs; ++i)
        launch(i);

    Clock::time_point nextReport = start + std::chrono::seconds(10);
    // While workers run this is a snapshot, as the counters are read one after another.
    auto totalExecs = [&] {
        std::uint64_t n = 0;
        for (int i = 0; i < o.jobs; ++i)
            n += board[i].execs;
        return n;
    };
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bool any = false;
        for (int i = 0; i < o.jobs; ++i) {
            Live &w = live[static_cast<std::size_t>(i)];
            if (w.pid < 0)
                continue;
            Slot &slot = board[i];
            const std::string input = (workerDir(o, i) / "current.docx").string();
            int status = 0;
            // WNOHANG makes waitpid return 0 while the worker still runs, so one busy worker does
            // not keep the parent from watching the others.
            bool ended = waitpid(w.pid, &status, WNOHANG) == w.pid;
            if (!ended && slot.execs != w.lastExecs) {
                w.lastExecs = slot.execs;
                w.lastProgress = Clock::now();
            } else if (!ended && Clock::now() - w.lastProgress > std::chrono::seconds(o.hangSeconds)) {
                kill(w.pid, SIGKILL);
                // Waiting for the killed worker removes the zombie and ensures that nothing writes
                // to the slot or the input file while the finding is kept.
                waitpid(w.pid, &status, 0);
                const Finding f = slot.reading ? Hang : Harness;
                slot.findings[f]++;
                keepFinding(o, f, input, "w" + std::to_string(i),
                            "no progress for " + std::to_string(o.hangSeconds) + " s", slot.seed);
                slot.execs++;
                ended = true;
                // Clearing the status matters: it would show death by SIGKILL, and the check below
                // would record the same input again as a crash.
                status = 0;
            }
            if (!ended) {
                any = true;
                continue;
            }
            w.pid = -1;
            // A worker ends itself with status 0 only, so any other exit status is treated like a
            // signal.
            if (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0)) {
                const Finding f = slot.reading ? Crash : Harness;
                slot.findings[f]++;
                keepFinding(o, f, input, "w" + std::to_string(i),
                            WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status))
                                                : "exit status " + std::to_string(WEXITSTATUS(status)),
                            slot.seed);
                slot.execs++;
            }
            // After the deadline an ended worker is not replaced, and the loop finishes once the
            // last one is gone. A stuck input can delay that by about hang-seconds.
            if (Clock::now() < deadline) {
                launch(i);
                any = true;
            }
        }
        if (Clock::now() >= nextReport) {
            nextReport += std::chrono::seconds(10);
            std::cerr << std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count() << " s: "
                      << totalExecs() << " executions\n";
        }
        if (!any && Clock::now() >= deadline)
            break;
    }

    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::uint64_t execs = totalExecs();
    // All workers have ended by now, so the sums are final.
    std::uint64_t opened = 0, refused[kKindCount]{}, findings[FindingCount]{};
    for (int i = 0; i < o.jobs; ++i) {
        opened += board[i].opened;
        for (int k = 0; k < kKindCount; ++k)
            refused[k] += board[i].refused[k];
        for (int f = 0; f < FindingCount; ++f)
            findings[f] += board[i].findings[f];
    }
    std::printf("fuzzword: %.0f s, %d job(s), seed %llu, %zu seeds: %llu executions (%.0f/s)\n", seconds, o.jobs,
                static_cast<unsigned long long>(o.seed), seeds.size(), static_cast<unsigned long long>(execs),
                execs / seconds);
    std::printf("  opened %llu", static_cast<unsigned long long>(opened));
    for (int k = 0; k < kKindCount; ++k)
        if (refused[k])
            std::printf(", %s %llu", kKinds[k], static_cast<unsigned long long>(refused[k]));
    std::printf("\n  findings:");
    std::uint64_t bad = 0;
    // Starts at Memory to skip None, which has no name. Refused inputs are left out of bad, so a
    // run with refusals alone exits with 0.
    for (int f = Memory; f < FindingCount; ++f) {
        std::printf(" %s %llu", kFindingNames[f], static_cast<unsigned long long>(findings[f]));
        bad += findings[f];
    }
    std::printf("%s\n", bad ? ("  (see " + (fs::path(o.out) / "findings").string() + ")").c_str() : "");
    return bad ? 1 : 0;
}
