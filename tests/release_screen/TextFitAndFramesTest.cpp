/*
 * Measures the laid out release screen to find texts too wide for their controls and group box
 * items that touch or cross the frame. The text check is first tried on a small form with one
 * known clipped caption, so that an empty result on the real screen means something. The screen is
 * then measured twice, at the central and at a branch, because its layout depends on the login.
 */
#include "ReleaseScreenFixture.h"
#include "TextFitCheck.h"

#include "release_screen/Cli_cdp31400.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

namespace {

using TextFitAndFrames = ReleaseScreenTest;

// Gives the area inside the frame and below the title, as the current style computes it. QGroupBox
// keeps its initStyleOption protected, so the option is filled by hand; the title and the label
// subcontrol must be in it for the style to leave room for the caption. The result is in the box's
// own coordinates, like the geometry of its direct children.
QRect contentsOf(const QGroupBox &box)
{
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents,
                                       &box);
}

// The check finds a clipped text at all: a bold caption in a box narrower than it.
TEST_F(TextFitAndFrames, TheCheckFindsAClippedText)
{
    QWidget form;
    auto *label = new QLabel(QStringLiteral("Tipo de Custo"), &form);
    label->setObjectName(QStringLiteral("lblEstreito"));
    // The caption cannot fit 20 pixels, while the radio button below gets 200 for a short word.
    // Exactly one finding therefore shows that the check reports the first and spares the second.
    label->setGeometry(0, 0, 20, 16);
    auto *radio = new QRadioButton(QStringLiteral("Lista"), &form);
    radio->setGeometry(0, 20, 200, 17);
    const QStringList found = textsWiderThanTheirControls(&form);
    ASSERT_EQ(found.size(), 1) << found.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(found.first().startsWith(QStringLiteral("lblEstreito:")));
}

// In both modes every label, button and caption of the screen fits the size its layout gives it,
// and every group's items stand inside its frame, clear of the frame line.
TEST_F(TextFitAndFrames, EveryTextFitsAndEveryGroupsItemsClearItsFrame)
{
    for (const bool atBranch : {false, true}) {
        SCOPED_TRACE(atBranch ? "branch mode" : "central mode");
        if (atBranch)
            logInAtBranch(QStringLiteral("ADMIN"), QStringLiteral("0001"),
                          QStringLiteral("FILIAL CENTRO"));
        TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
        ASSERT_NE(screen, nullptr);

        const QStringList clipped = textsWiderThanTheirControls(screen);
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();

        const QList<QGroupBox *> groups = screen->findChildren<QGroupBox *>();
        // Guards the loop below, which would pass without checking anything if no groups were
        // found.
        ASSERT_GE(groups.size(), 6);
        for (const QGroupBox *group : groups) {
            if (group->title().isEmpty())
                continue;
            SCOPED_TRACE(group->objectName().toStdString());
            const QRect inside = contentsOf(*group);
            const QList<QWidget *> items =
                group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            for (const QWidget *item : items) {
                SCOPED_TRACE(item->objectName().toStdString());
                EXPECT_TRUE(inside.contains(item->geometry()))
                    << "item " << item->geometry().top() << ".." << item->geometry().bottom()
                    << ", inside " << inside.top() << ".." << inside.bottom();
            }
        }
        // The screen is closed, and the closing is let through, before the next pass logs in
        // elsewhere and opens a new one.
        screen->Close();
        processEvents();
    }
}

} // namespace
