#include "settings/confirm.h"

#include "core/random.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

namespace kz::settings {

QString drawLetters()
{
    kz::rnd::reseed();
    QString letters;
    for (int i = 0; i < 6; ++i) {
        // 27 * r rounded half to even: "@" and "[" at the two ends come up
        // half as often as each letter.
        const int code = 64 + static_cast<int>(std::nearbyint(kz::rnd::next() * 27.0));
        letters += QChar(std::clamp(code, 64, 91));
    }
    return letters;
}

bool typedLetterConfirm(const QString &prompt)
{
    const QString letters = drawLetters();
    const auto answer = kz::ui::inputbox(prompt + QStringLiteral("\n\n") + letters);
    if (!answer)
        return false;
    if (*answer != letters) {
        kz::ui::message(QStringLiteral("输入字母有误，无法继续操作！"));
        return false;
    }
    return true;
}

}  // namespace kz::settings
