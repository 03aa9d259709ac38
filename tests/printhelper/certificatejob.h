// The certificate job of the print helper tests: five (or count) placed
// athletes of 初一 on one printer, the nth of class 初一(n)班.
#pragma once

#include "printwire/envelope.h"

#include <QString>

namespace kz::test {

inline QString fiveCertificates(const QString &printer, int count = 5)
{
    kz::printwire::JobWriter writer(kz::printwire::certificateKind);
    for (const QString &f : {QStringLiteral("秋季运动会"), QStringLiteral("实验中学"), QStringLiteral("1"), printer,
                             QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("100米"), QStringLiteral("男子"),
                             QStringLiteral("初中"), QStringLiteral("0")})
        writer.field(f);
    writer.closeHeader();
    const QString names = QStringLiteral("张王李赵孙");
    for (int k = 1; k <= count; ++k) {
        writer.record();
        writer.endedCells({QStringLiteral("初一"), QStringLiteral("初一(%1)班").arg(k), names[(k - 1) % names.size()] + QStringLiteral("同学"),
                           QStringLiteral("12.3%1秒").arg(k), QString::number(k), QStringLiteral("男子")});
    }
    return writer.text();
}

}  // namespace kz::test
