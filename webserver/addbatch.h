#pragma once
// The web's adds stored in turn, those waiting together in one transaction:
// on a disk whose sync is slow, each add's own transaction would hold the
// write lock for a sync, back to back, and leave the desktop program no
// turn. One thread at a time writes (the first to come while none does):
// it begins one transaction, runs each waiting add in a savepoint of its
// own (a refusal, or a failure of one, takes back that add alone), commits
// once, and then each add's thread answers with its own outcome. The
// connections that write give way to a writer that waits (db.h), so the
// desktop's writes come between the batches.

#include "platform/db/db.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace kz::webserver {

class AddBatch {
public:
    // The most adds one transaction takes: it holds the lock no longer than
    // their checks and one sync.
    static constexpr std::size_t most = 32;

    // Runs store inside a transaction shared with the other adds waiting,
    // on the connection of the thread that writes the batch (mine, when it
    // is this one). Returns once that transaction is committed; throws what
    // store threw (its savepoint rolled back, the other adds kept), or the
    // data file's error that kept the transaction from being committed
    // (nothing of the batch stored).
    // settle, when given, is told within the batch, before any later add
    // runs: true once store's savepoint is kept, false when the transaction
    // that kept it is then taken back (what the add wrote is not stored).
    using Settle = std::function<void(bool kept)>;
    void run(kz::db::Database &mine, const std::function<void(kz::db::Database &)> &store, const Settle &settle = {});

private:
    struct Add;
    // Runs the adds in one transaction; each learns its outcome.
    static void write(kz::db::Database &d, const std::vector<Add *> &batch);

    std::mutex lock_;
    std::condition_variable done_;
    std::vector<Add *> waiting_;
    bool writing_ = false;
};

}  // namespace kz::webserver
