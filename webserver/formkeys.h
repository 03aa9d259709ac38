#pragma once
// One store for each athlete form served. Every add or edit form the server
// serves carries a key of its own (the hidden field "formkey"); once the
// form's athlete is stored, its key is spent with what it stored, and the
// same form posted again (the browser's Back and 提交, a double click, a
// resend) stores nothing more: the class page says it was already stored.
// Posted again with other content (Back, another pupil typed over it), it
// stores nothing either, and the page names what the form stored and says
// that what was just sent was not saved. Two forms opened apart have two
// keys, so two pupils of one name are two pupils.
//
// A key is the form's serial number in this run of the server and a MAC of
// it and the class, under a secret made at start: the server keeps nothing
// for the forms it serves (a form left open for hours works), only the
// spent keys of each class and what each stored (a digest and a name), at
// most keptPerClass of them. Past that, the oldest spent one is forgotten
// and every key served before it counts as too old: such a form stores
// nothing and says so, never twice. A key of another run (the server
// restarted; its sessions ended too), of another class, or one that is not
// a key, stores nothing either.
//
// Whether a key is spent is asked and set only inside the adds' shared
// write (addbatch.h), which runs one add at a time: two posts of one form
// at once cannot both store.

#include "webserver/sessions.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

namespace kz::webserver {

class FormKeys {
public:
    // Spent keys remembered for each class: far more than a class's
    // athletes and their edits over a meet's registration.
    static constexpr std::size_t keptPerClass = 256;

    FormKeys();

    // A new key for a form made for cls (48 characters, [0-9a-f]).
    QString issue(ClassId cls);

    // A key as posted, read and checked against the class it was posted for.
    struct Key {
        std::uint64_t serial = 0;
        bool valid = false;  // made by this run of the server for that class
    };
    Key read(ClassId cls, std::string_view text) const;

    // What a spent form stored: a digest of its content as posted, which
    // tells the same form sent again from one changed since, and the
    // athlete's name as stored, which the page names.
    struct Stored {
        QByteArray content;
        QString name;
    };

    enum class State { Fresh, Spent, TooOld, Unknown };
    // With Spent, stored (when given) gets what the form stored.
    State state(ClassId cls, const Key &key, Stored *stored = nullptr) const;
    // The form's athlete is stored, as stored says.
    void spend(ClassId cls, const Key &key, Stored stored);
    // His store was taken back: the form is fresh again.
    void takeBack(ClassId cls, const Key &key);

private:
    QByteArray mac(ClassId cls, std::uint64_t serial) const;

    struct Spent {
        std::map<std::uint64_t, Stored> serials;
        std::uint64_t floor = 0;  // keys served before it count as too old
    };
    QByteArray secret_;
    std::atomic<std::uint64_t> next_{1};
    mutable std::mutex lock_;
    std::map<ClassId, Spent> spent_;
};

// The posted form's key field; nothing when the form has none (a client of
// its own: stored as before).
std::optional<std::string_view> postedFormKey(std::string_view body);
// The hidden field of a form's key.
QString formKeyField(const QString &key);

}  // namespace kz::webserver
