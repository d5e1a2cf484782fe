#include "ContrastCheck.h"
#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "app/ColourContrast.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using ReadableTexts = ReleaseScreenTest;

// The check finds a faint text at all: the grey of a disabled label on the window.
TEST_F(ReadableTexts, TheCheckFindsAFaintText)
{
    QWidget form;
    auto *faint = new QLabel(QStringLiteral("Filial"), &form);
    faint->setObjectName(QStringLiteral("lblApagado"));
    QPalette palette = faint->palette();
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xbe, 0xbe, 0xbe));
    palette.setColor(QPalette::Disabled, QPalette::Window, QColor(0xef, 0xef, 0xef));
    faint->setPalette(palette);
    faint->setEnabled(false);
    auto *plain = new QLabel(QStringLiteral("Central"), &form);
    plain->setObjectName(QStringLiteral("lblNormal"));
    const QStringList found = textsBelowContrast(&form, readableContrast);
    ASSERT_EQ(found.size(), 1) << found.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(found.first().startsWith(QStringLiteral("lblApagado:")));
}

// In both modes every text of the screen reads against its background; the boxes that only show
// a value (the names, and the fixed codes at a branch) keep the normal text colour on the
// window's background.
TEST_F(ReadableTexts, EveryTextReadsAndShownValuesLookReadOnly)
{
    for (const bool atBranch : {false, true}) {
        SCOPED_TRACE(atBranch ? "branch mode" : "central mode");
        if (atBranch)
            logInAtBranch(QStringLiteral("ADMIN"), QStringLiteral("0001"),
                          QStringLiteral("FILIAL CENTRO"));
        TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
        ASSERT_NE(screen, nullptr);

        const QStringList faint = textsBelowContrast(screen, readableContrast);
        EXPECT_TRUE(faint.isEmpty()) << faint.join(QLatin1Char('\n')).toStdString();

        QList<QLineEdit *> shown = {screen->edtNmCentral, screen->edtNmFilial};
        if (atBranch)
            shown << screen->medCdCentral << screen->medCdFilial;
        for (const QLineEdit *box : shown) {
            SCOPED_TRACE(box->objectName().toStdString());
            EXPECT_FALSE(box->isEnabled()) << "a shown value takes no focus";
            const QPalette &palette = box->palette();
            EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Text),
                      palette.color(QPalette::Active, QPalette::Text));
            EXPECT_EQ(palette.color(QPalette::Disabled, QPalette::Base),
                      palette.color(QPalette::Active, QPalette::Window));
        }
        screen->close();
    }
}

} // namespace
