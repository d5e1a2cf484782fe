#pragma once

#include <QLocale>
#include <QString>

#include <memory>
#include <vector>

class QTranslator;

// Qt's own texts (standard buttons, file and print dialogs) in the product's language,
// Portuguese, in the user's variant of it when the locale names one: pt_PT for a Portuguese
// locale of Portugal, pt_BR for any other. Installed while this lives.
class QtTranslations
{
public:
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations &) = delete;
    QtTranslations &operator=(const QtTranslations &) = delete;

    // Loads the translations for the locale from the folder (Qt's own when empty); true when
    // Qt's base texts were found there.
    bool install(const QLocale &locale, const QString &folder = QString());
    // The language Qt's texts are shown in for a user's locale.
    static QLocale languageFor(const QLocale &locale);

private:
    void removeAll();

    std::vector<std::unique_ptr<QTranslator>> m_installed;
};
