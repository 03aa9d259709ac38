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
// An edit form's key also carries what the form was made for: a print of
// the athlete's row as it stood (his id, class, sex and name). The edit
// stores only while his row still prints so: deleted since, and his id now
// nobody's or another pupil's (a new athlete takes the meet's highest id
// plus one, so a deleted last athlete's id comes back), it changes nobody.
// A spent key keeps the print of the row it stored, so the same form sent
// again is told it was stored only while that row is there.
//
// A key also carries the meet's highest athlete id when the form was
// served, and a spent key the highest when its form stored: a row of the
// athlete's name above it came after (a new athlete takes the highest plus
// one), one at or below it may be another pupil of his name.
//
// A key is the form's serial number in this run of the server, the highest
// id, the print (zeros on an add form) and a MAC of them, the class and the
// athlete's id, under a secret made at start: the server keeps nothing for the forms it
// serves (a form left open for hours works), only the spent keys of each
// class and what each stored (a digest, the name, the id and the print), at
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

    // The print of an athlete's row: 8 bytes.
    static QByteArray rowPrint(qint64 athlete, ClassId cls, int sex, const QString &name);

    // A new key for a form made for cls (80 characters, [0-9a-f]): for a new
    // athlete (athlete 0), or for the athlete whose row prints as print;
    // highest: the meet's highest athlete id, read after his row.
    QString issue(ClassId cls, qint64 athlete = 0, const QByteArray &print = {}, qint64 highest = 0);

    // A key as posted, read and checked against the class and the athlete
    // (the form's KZ57) it was posted for.
    struct Key {
        std::uint64_t serial = 0;
        QByteArray print;    // the athlete's row as the form was served
        qint64 highest = 0;  // the meet's highest athlete id then
        bool valid = false;  // made by this run of the server for that class and athlete
    };
    Key read(ClassId cls, std::string_view text, qint64 athlete = 0) const;

    // What a spent form stored: a digest of its content as posted, which
    // tells the same form sent again from one changed since, the athlete's
    // name as stored, which the page names, and his id and the print of his
    // row as stored, which tell whether he is still there, and the meet's
    // highest athlete id once stored, which tells rows that came after.
    struct Stored {
        QByteArray content;
        QString name;
        qint64 athlete = 0;
        QByteArray print = {};
        qint64 highest = 0;
    };

    enum class State { Fresh, Spent, TooOld, Unknown };
    // With Spent, stored (when given) gets what the form stored.
    State state(ClassId cls, const Key &key, Stored *stored = nullptr) const;
    // The form's athlete is stored, as stored says.
    void spend(ClassId cls, const Key &key, Stored stored);
    // His store was taken back: the form is fresh again.
    void takeBack(ClassId cls, const Key &key);

private:
    QByteArray mac(ClassId cls, std::uint64_t serial, qint64 mark, qint64 athlete, const QByteArray &print) const;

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
// its own: an add is stored as before, an edit stores nothing).
std::optional<std::string_view> postedFormKey(std::string_view body);
// The hidden field of a form's key.
QString formKeyField(const QString &key);

}  // namespace kz::webserver
