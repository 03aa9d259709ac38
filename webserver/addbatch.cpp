#include "webserver/addbatch.h"

#include <algorithm>
#include <exception>
#include <iterator>

namespace kz::webserver {

struct AddBatch::Add {
    const std::function<void(kz::db::Database &)> *store = nullptr;
    const Settle *settle = nullptr;
    bool kept = false;  // its savepoint kept in the batch's transaction
    std::exception_ptr error;
    bool done = false;
};

void AddBatch::run(kz::db::Database &mine, const std::function<void(kz::db::Database &)> &store, const Settle &settle)
{
    Add add;
    add.store = &store;
    add.settle = settle ? &settle : nullptr;
    std::unique_lock lock(lock_);
    waiting_.push_back(&add);
    while (!add.done) {
        if (writing_) {
            done_.wait(lock);
            continue;
        }
        // This thread writes the next batch, its own add among the first
        // or in a batch after.
        writing_ = true;
        const auto count = std::min(waiting_.size(), most);
        std::vector<Add *> batch(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(count));
        waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(count));
        lock.unlock();
        write(mine, batch);
        lock.lock();
        for (Add *a : batch)
            a->done = true;
        writing_ = false;
        done_.notify_all();
    }
    if (add.error)
        std::rethrow_exception(add.error);
}

void AddBatch::write(kz::db::Database &d, const std::vector<Add *> &batch)
{
    const auto failAll = [&batch](const std::exception_ptr &error) {
        for (Add *a : batch) {
            a->error = error;
            if (a->kept && a->settle)
                (*a->settle)(false);
            a->kept = false;
        }
    };
    try {
        kz::db::Transaction all(d);
        for (Add *a : batch) {
            try {
                kz::db::Transaction one(d);
                (*a->store)(d);
                one.commit();
                a->kept = true;
            } catch (...) {
                a->error = std::current_exception();
            }
            // A failure of the disk (full, an I/O error) makes SQLite take
            // back the whole transaction: none of the batch is stored then.
            if (a->error && !d.inTransaction()) {
                failAll(a->error);
                return;
            }
            // Before the next add runs: it sees what this one kept.
            if (a->kept && a->settle)
                (*a->settle)(true);
        }
        all.commit();
    } catch (...) {
        failAll(std::current_exception());
    }
}

}  // namespace kz::webserver
