#include "platform/ui/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kz::ui {

namespace {

// Qt names the kinds of files in a file dialog's list ("Folder", "Drive",
// "Shortcut") under a context its translation files do not cover; the same
// words are translated for the file dialog itself, so they are taken from
// there.
class FileKindTranslator : public QTranslator {
public:
    FileKindTranslator(const QTranslator &qt, QObject *parent) : QTranslator(parent), qt_(qt) {}

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return QString();
        for (const char *other : {"QFileDialog", "QFileSystemModel"}) {
            const QString t = qt_.translate(other, sourceText, disambiguation, n);
            if (!t.isEmpty())
                return t;
        }
        return QString();
    }

private:
    const QTranslator &qt_;
};

}  // namespace

bool installChineseTranslation()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    auto *translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // The fallback is asked only for what the translation itself lacks: a
    // translator installed later is asked first.
    QCoreApplication::installTranslator(new FileKindTranslator(*translator, translator));
    return QCoreApplication::installTranslator(translator);
}

}  // namespace kz::ui
