/*
 * Checks that installing Qt's translations turns standard captions Portuguese, which variant a
 * locale leads to, and that the English texts come back afterwards. A test keeps its
 * QtTranslations object on the stack and builds its widgets after the install, so the captions
 * show what that object did. The mapping from locale to language is a static call and is tested
 * with nothing installed.
 */
#include "hostapp/QtTranslations.h"
#include "GuiTestFixture.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The '&' that marks a mnemonic is dropped, so "&Cancel" compares as "Cancel". A null button gives
// a null string, which fails the comparison instead of crashing.
QString caption(const QAbstractButton *button)
{
    return button ? button->text().remove(QLatin1Char('&')) : QString();
}

class QtTranslationsTest : public GuiTestFixture
{
};

// Under pt_BR Qt's standard buttons and its save dialog speak Portuguese.
TEST_F(QtTranslationsTest, StandardButtonsReadPortugueseUnderPtBr)
{
    QtTranslations translations;
    ASSERT_TRUE(translations.install(QLocale(QStringLiteral("pt_BR"))));
    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    EXPECT_EQ(caption(box.button(QDialogButtonBox::Save)), QStringLiteral("Salvar"));
    EXPECT_EQ(caption(box.button(QDialogButtonBox::Cancel)), QStringLiteral("Cancelar"));

    // A native dialog has no Qt child widgets to search, so Qt's own dialog is forced before its
    // button box is looked up by object name.
    QFileDialog save;
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    auto *buttons = save.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QStringList captions;
    for (const QAbstractButton *button : buttons->buttons())
        captions << caption(button);
    EXPECT_TRUE(captions.contains(QStringLiteral("Salvar"))) << captions.join(',').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("Cancelar"))) << captions.join(',').toStdString();
}

// The product speaks Portuguese whatever the locale; a Portuguese locale picks its variant.
TEST_F(QtTranslationsTest, TheLanguageIsPortugueseInTheUsersVariant)
{
    struct Case
    {
        const char *locale;
        const char *language;
    };
    const Case cases[] = {{"pt_BR", "pt_BR"},
                          {"pt_PT", "pt_PT"},
                          {"en_US", "pt_BR"},
                          {"de_DE", "pt_BR"},
                          {"C", "pt_BR"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(QtTranslations::languageFor(QLocale(QString::fromLatin1(c.locale))).name(),
                  QString::fromLatin1(c.language));
    }
}

// Leaving the shell takes Qt's texts back; a folder without them is said and changes nothing.
TEST_F(QtTranslationsTest, RemovedWhenDoneAndMissingFilesAreSaid)
{
    {
        // This scope ends the translations' life before the English check below. The box is
        // declared later, so it is destroyed first.
        QtTranslations translations;
        ASSERT_TRUE(translations.install(QLocale(QStringLiteral("en_US"))));
        QDialogButtonBox box(QDialogButtonBox::Cancel);
        EXPECT_EQ(caption(box.button(QDialogButtonBox::Cancel)), QStringLiteral("Cancelar"));
    }
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    EXPECT_EQ(caption(english.button(QDialogButtonBox::Cancel)), QStringLiteral("Cancel"));

    QTemporaryDir empty;
    QtTranslations missing;
    // The failed object stays alive while the next box is built, so an English caption shows that
    // the refused install left nothing behind.
    EXPECT_FALSE(missing.install(QLocale(QStringLiteral("pt_BR")), empty.path()));
    QDialogButtonBox still(QDialogButtonBox::Cancel);
    EXPECT_EQ(caption(still.button(QDialogButtonBox::Cancel)), QStringLiteral("Cancel"));
}

} // namespace
