/*
 * Issues keys for served forms, checks them when posted and remembers which were spent. issue
 * packs serial, highest id and row print into hex and seals them with mac; read takes them apart
 * and computes the same MAC for the class and athlete the caller names, so a key made for another
 * pair does not become valid. state, spend and takeBack work on the per-class records, each
 * holding lock_ for its own call only, so a caller that asks and then spends must keep other adds
 * out in between.
 */
#include "webserver/formkeys.h"

#include "webserver/form.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

namespace kz::webserver {

namespace {

constexpr int serialDigits = 16;
constexpr int markDigits = 16;
constexpr int printBytes = 8;
constexpr int macBytes = 16;
constexpr std::size_t keyLength = serialDigits + markDigits + 2 * printBytes + 2 * macBytes;

std::uint64_t hexValue(std::string_view digits)
{
    std::uint64_t v = 0;
    for (const char c : digits)
        v = v * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    return v;
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

FormKeys::FormKeys()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    secret_ = QByteArray(reinterpret_cast<const char *>(words.data()), static_cast<qsizetype>(sizeof(words)));
}

QByteArray FormKeys::rowPrint(qint64 athlete, ClassId cls, int sex, const QString &name)
{
    // The line breaks keep the numbers apart: grade 1 class 12 and grade 11 class 2 would
    // otherwise both read 112. The name goes last, so nothing in it can pass for another field.
    const QByteArray row = QByteArray::number(athlete) + '\n' + QByteArray::number(cls.grade) + '\n' +
                           QByteArray::number(cls.classNo) + '\n' + QByteArray::number(sex) + '\n' + name.toUtf8();
    return QCryptographicHash::hash(row, QCryptographicHash::Sha256).left(printBytes);
}

QByteArray FormKeys::mac(ClassId cls, std::uint64_t serial, qint64 mark, qint64 athlete, const QByteArray &print) const
{
    const QByteArray message = QByteArray::number(cls.grade) + '-' + QByteArray::number(cls.classNo) + '-' +
                               QByteArray::number(static_cast<qulonglong>(serial)) + '-' + QByteArray::number(mark) +
                               '-' + QByteArray::number(athlete) + '-' + print.toHex();
    return QMessageAuthenticationCode::hash(message, secret_, QCryptographicHash::Sha256).left(macBytes);
}

QString FormKeys::issue(ClassId cls, qint64 athlete, const QByteArray &print, qint64 highest)
{
    const std::uint64_t serial = next_.fetch_add(1);
    // The print is brought to exactly 8 bytes, since read finds the fields by position and runs
    // the MAC over what it decodes there.
    const QByteArray own = athlete == 0 ? QByteArray(printBytes, '\0') : print.leftJustified(printBytes, '\0', true);
    // A negative id would turn into a hex number above the qint64 range, which read refuses.
    const qint64 mark = std::max<qint64>(highest, 0);
    return QStringLiteral("%1%2")
               .arg(static_cast<qulonglong>(serial), serialDigits, 16, QLatin1Char('0'))
               .arg(static_cast<qulonglong>(mark), markDigits, 16, QLatin1Char('0')) +
           QString::fromLatin1(own.toHex() + mac(cls, serial, mark, athlete, own).toHex());
}

FormKeys::Key FormKeys::read(ClassId cls, std::string_view text, qint64 athlete) const
{
    Key key;
    // An early return leaves valid false, though serial may be set by then, so valid has to be
    // looked at first. The exact length also keeps the fixed offsets below within the text.
    if (text.size() != keyLength)
        return key;
    for (const char c : text)
        if (!isLowerHex(c))
            return key;
    key.serial = hexValue(text.substr(0, serialDigits));
    const std::uint64_t mark = hexValue(text.substr(serialDigits, markDigits));
    if (mark > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
        return key;
    key.highest = static_cast<qint64>(mark);
    const char *at = text.data() + serialDigits + markDigits;
    key.print = QByteArray::fromHex(QByteArray(at, 2 * printBytes));
    const QByteArray posted = QByteArray::fromHex(QByteArray(at + 2 * printBytes, 2 * macBytes));
    // Compared whole, whatever differs first: the time tells nothing of the MAC.
    const QByteArray own = mac(cls, key.serial, key.highest, athlete, key.print);
    unsigned char diff = 0;
    for (int i = 0; i < macBytes; ++i)
        diff |= static_cast<unsigned char>(posted[i] ^ own[i]);
    key.valid = diff == 0;
    return key;
}

FormKeys::State FormKeys::state(ClassId cls, const Key &key, Stored *stored) const
{
    if (!key.valid)
        return State::Unknown;
    std::lock_guard lock(lock_);
    const auto at = spent_.find(cls);
    if (at == spent_.end())
        return State::Fresh;
    if (key.serial < at->second.floor)
        return State::TooOld;
    const auto spent = at->second.serials.find(key.serial);
    if (spent == at->second.serials.end())
        return State::Fresh;
    if (stored)
        *stored = spent->second;
    return State::Spent;
}

void FormKeys::spend(ClassId cls, const Key &key, Stored stored)
{
    if (!key.valid)
        return;
    std::lock_guard lock(lock_);
    Spent &s = spent_[cls];
    s.serials.insert_or_assign(key.serial, std::move(stored));
    if (s.serials.size() > keptPerClass) {
        // The one forgotten is the lowest serial, the form served first, not the one spent first.
        // With serials 3 to 258 spent, 300 makes 257 of them: 3 goes and floor becomes 4, so an
        // unspent key 2 is too old as well.
        s.floor = s.serials.begin()->first + 1;
        s.serials.erase(s.serials.begin());
    }
}

void FormKeys::takeBack(ClassId cls, const Key &key)
{
    if (!key.valid)
        return;
    std::lock_guard lock(lock_);
    // floor stays as it is: if spend forgot this very serial, the key remains too old and does not
    // become fresh.
    if (const auto at = spent_.find(cls); at != spent_.end())
        at->second.serials.erase(key.serial);
}

// The value is not shortened, so an overlong one fails read's length test instead of passing as
// its first 80 characters.
std::optional<std::string_view> postedFormKey(std::string_view body) { return exactField(body, "formkey"); }

QString formKeyField(const QString &key)
{
    return QStringLiteral("<input type=\"hidden\" name=\"formkey\" value=\"%1\">").arg(key);
}

}  // namespace kz::webserver
