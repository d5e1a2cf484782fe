#include "hostapp/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QtTranslations::QtTranslations() = default;

QtTranslations::~QtTranslations()
{
    removeAll();
}

QLocale QtTranslations::languageFor(const QLocale &locale)
{
    if (locale.language() == QLocale::Portuguese && locale.territory() == QLocale::Portugal)
        return QLocale(QLocale::Portuguese, QLocale::Portugal);
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

bool QtTranslations::install(const QLocale &locale, const QString &folder)
{
    removeAll();
    const QString from =
        folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    const QLocale language = languageFor(locale);
    // qtbase holds the texts of the widgets and of the file and print dialogs.
    auto translator = std::make_unique<QTranslator>();
    // "pt_PT" falls back to "pt" when Qt ships no file of that variant.
    if (!translator->load(language, QStringLiteral("qtbase"), QStringLiteral("_"), from))
        return false;
    QCoreApplication::installTranslator(translator.get());
    m_installed.push_back(std::move(translator));
    return true;
}

void QtTranslations::removeAll()
{
    for (const std::unique_ptr<QTranslator> &translator : m_installed)
        QCoreApplication::removeTranslator(translator.get());
    m_installed.clear();
}
