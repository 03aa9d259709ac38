// Turning a PDF's pages: the page's /Rotate entry, read and written with qpdf,
// so what LibreOffice drew is kept byte for byte and only its direction on
// paper changes.
#include "platform/print/render.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>

namespace kz::print {

Failure turnPagesClockwise(const QString &pdf)
{
    const QString turned = pdf + QStringLiteral(".turned");
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processFile(QFile::encodeName(pdf).constData());
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(document).getAllPages())
            page.rotatePage(90, true);
        QPDFWriter writer(document, QFile::encodeName(turned).constData());
        writer.write();
    } catch (const std::exception &e) {
        QFile::remove(turned);
        return {QStringLiteral("打印文档无法转向：%1").arg(QString::fromLocal8Bit(e.what()))};
    }
    QFile::remove(pdf);
    if (!QFile::rename(turned, pdf)) {
        QFile::remove(turned);
        return {QStringLiteral("打印文档无法转向：无法写入“%1”。").arg(pdf)};
    }
    return {};
}

}  // namespace kz::print
