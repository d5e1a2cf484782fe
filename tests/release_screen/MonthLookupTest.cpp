/*
 * Tests how the release screen picks a month: the mask made from the short date format, the lookup
 * behind btpMes, and the date check when focus leaves the month box. The mask tests change a
 * process-wide setting through a guard object and need no service. The lookup tests open the
 * screen through the shared fixture, set the central, queue the answer to the coming dialog and
 * only then run the lookup, since the dialog is answered while execute is running. They then check
 * the recorded dialog, the month box and the branch and service selections.
 */
#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "core/ClientDataSet.h"
#include "core/DataPacket.h"
#include "core/Field.h"
#include "core/FormatDateTime.h"
#include "core/FormatSettings.h"

#include "components/TBtnPesquisa.h"
#include "data/TDataSource.h"
#include "components/TDateEditPlus.h"
#include "errors/HostError.h"
#include "net/TNetConnection.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>

#include <functional>

namespace {

const QString nHaCard = QStringLiteral("Não há cardápio cadastrado.");

// Puts the process's short date format back however the test ends.
class ShortDateFormat
{
public:
    // The old format is copied in the initializer list, before the body overwrites it. Guards must
    // end in reverse order of creation, as local objects do, for the first format to come back.
    explicit ShortDateFormat(const QString &format)
        : m_saved(formatSettings().ShortDateFormat)
    {
        formatSettings().ShortDateFormat = format;
    }
    ~ShortDateFormat() { formatSettings().ShortDateFormat = m_saved; }

private:
    QString m_saved;
};

// A short date format and the month and year mask expected from it.
struct MaskCase
{
    const char *shortDateFormat;
    const char *mask;
};

class MonthYearMask : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(MonthYearMask, DayGoesAndMonthHasTwoDigits)
{
    // Set before the screen is made, so that the format is in force both while it is built and
    // when Mascara is called.
    const ShortDateFormat format(QString::fromLatin1(GetParam().shortDateFormat));
    TfrmLiberaCardProd screen;
    const QString mask = screen.Mascara();
    EXPECT_EQ(mask, QString::fromLatin1(GetParam().mask));
    EXPECT_LE(mask.size(), 15);
}

// Traced by hand, "dd/MM/yyyy hh:mm:ss" is cut to its first 15 characters, "dd/MM/yyyy hh:m", and
// losing "dd/" leaves "MM/yyyy hh:m". In the last case the cut drops the "M d" and leaves three
// year groups with a trailing space; the M put in front makes 16 characters, and the second cut
// takes that space off. A single M already in the format becomes MM, but an M put in front stays
// single.
INSTANTIATE_TEST_SUITE_P(
    ShortDateFormats, MonthYearMask,
    ::testing::Values(MaskCase {"dd/MM/yyyy", "MM/yyyy"}, MaskCase {"d/M/yyyy", "MM/yyyy"},
                      MaskCase {"M/d/yyyy", "MM/yyyy"}, MaskCase {"yyyy-MM-dd", "yyyy-MM"},
                      MaskCase {"yyyy/M/d", "yyyy/MM"}, MaskCase {"dd.MM.yy", "MM.yy"},
                      // No day at all: nothing is deleted.
                      MaskCase {"MM/yyyy", "MM/yyyy"}, MaskCase {"M-yyyy", "MM-yyyy"},
                      // No month: an M is put in front.
                      MaskCase {"dd/yyyy", "Myyyy"},
                      // Cut to 15 characters before anything else, and after.
                      MaskCase {"dd/MM/yyyy hh:mm:ss", "MM/yyyy hh:m"},
                      MaskCase {"yyyy-MM-dd'T'hh:mm", "yyyy-MM'T'hh"},
                      MaskCase {"yyyy yyyy yyyy M d", "Myyyy yyyy yyyy"}));

TEST(MonthYearMaskText, MarchInPortugueseShowsNoDay)
{
    TfrmLiberaCardProd screen;
    const QDateTime march(QDate(2025, 3, 20), QTime(10, 0));
    EXPECT_EQ(FormatDateTime(screen.Mascara(), march), QStringLiteral("03/2025"));
    // The same screen must give the new mask, so Mascara has to read the format at each call and
    // not keep the one from its construction.
    const ShortDateFormat iso(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(FormatDateTime(screen.Mascara(), march), QStringLiteral("2025-03"));
}

class MonthLookup : public ReleaseScreenTest
{
protected:
    // The months with menus, as first days: the demo's span this month and the next two, and
    // the menu the tests add for one branch of central 0100 comes first where it counts.
    static QList<QDate> monthsWithMenus(bool withLonelyMenu)
    {
        // The list is in the order the lookup must show. The added menu's month goes first because
        // it lies before the current one, which moves this month from row 0 to row 1.
        QList<QDate> months;
        if (withLonelyMenu) {
            const QDate lonely = QDate::fromString(ExtraData::lonelyMenuDay, Qt::ISODate);
            months << QDate(lonely.year(), lonely.month(), 1);
        }
        // Months are added to the first of the month, not to today: from 31 January one month on
        // would be the last day of February, while from 1 January it is 1 February. December rolls
        // over into the next year.
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        months << first << first.addMonths(1) << first.addMonths(2);
        return months;
    }

    // Brazilian Portuguese is fixed here, so the expected names don't change with the locale of
    // the machine.
    static QString monthName(const QDate &date)
    {
        return QLocale(QLocale::Portuguese, QLocale::Brazil).monthName(date.month());
    }
};

TEST_F(MonthLookup, ListsTheMonthsAsMonthYearAndNameAndPicksTheFirstDay)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    // Typed without its leading zero on purpose: the lookup must fill it up to the four digits
    // "0100" checked below.
    screen->medCdCentral->setText(QStringLiteral("100"));
    const QList<QDate> months = monthsWithMenus(true);

    // Rows count from 0. With the added menu in front, row 0 is its month, row 1 this month and
    // row 2 the next one, which is the date expected in the box.
    dialogs().answerLookupRow(2);
    EXPECT_TRUE(screen->btpMes->execute());
    ASSERT_EQ(dialogs().shown().size(), 1);
    const ShownDialog &lookup = dialogs().shown().first();
    EXPECT_EQ(lookup.kind, DialogKind::Lookup);
    EXPECT_EQ(lookup.title, QStringLiteral("Mês"));
    EXPECT_EQ(lookup.columns, (QStringList {QStringLiteral("Mês"), QStringLiteral(" ")}));
    // This has to stop the test on a difference, because the loop reads one lookup row for each
    // expected month.
    ASSERT_EQ(lookup.rows.size(), months.size());
    for (int row = 0; row < months.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(lookup.rows.at(row),
                  (QStringList {months.at(row).toString(QStringLiteral("MM/yyyy")),
                                monthName(months.at(row))}));
    }
    EXPECT_EQ(screen->depMesCard->Date(), months.at(2));
    EXPECT_EQ(screen->medCdCentral->text(), QStringLiteral("0100"));
    // No choice of branches or services yet: all of them, and they stay so.
    EXPECT_EQ(screen->filiaisSelection(), QStringLiteral("T"));
    EXPECT_EQ(screen->servicosSelection(), QStringLiteral("T"));
    EXPECT_TRUE(screen->netLibCardProd->Connected()) << "the lookup leaves it connected";
}

// The list starts on the month already in the box, so that Enter keeps it; without one, or with
// a month that has no menus, on the first month.
TEST_F(MonthLookup, StartsOnTheMonthAlreadyTyped)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    screen->medCdCentral->setText(QStringLiteral("0100"));
    const QList<QDate> months = monthsWithMenus(true);
    struct Case
    {
        const char *name;
        QDate typed;
        int row;
    };
    // The second case gives the 15th of the current month and must still find row 1, so the match
    // is by month and year and not by exact date.
    const Case cases[] = {
        {"the third month, typed on its first day", months.at(2), 2},
        {"the second month, any day of it", months.at(1).addDays(14), 1},
        {"nothing typed", QDate(), 0},
        {"a month without menus", QDate(1999, 7, 1), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clear();
        // One screen serves all the cases and a cancelled lookup leaves the box as it was, so the
        // empty case has to clear the date of the case before it.
        if (c.typed.isValid())
            screen->depMesCard->SetDate(c.typed);
        else
            screen->depMesCard->clear();
        dialogs().answerCancel();
        EXPECT_FALSE(screen->btpMes->execute());
        ASSERT_EQ(dialogs().shown().size(), 1);
        // A dialog recorded without a currentRow value counts as starting on row 0.
        EXPECT_EQ(dialogs().shown().first().extra.value(QStringLiteral("currentRow"), 0).toInt(),
                  c.row);
    }
}

// The month text is the client's, from the mask, whatever the service sent.
TEST_F(MonthLookup, MonthTextFollowsTheSystemsShortDateFormat)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    screen->medCdCentral->setText(QStringLiteral("0100"));
    // Changed after the screen is open: the lookup must take the format in force when it runs, not
    // the one from when the screen was made.
    const ShortDateFormat iso(QStringLiteral("yyyy-MM-dd"));
    dialogs().answerCancel();
    EXPECT_FALSE(screen->btpMes->execute());
    ASSERT_EQ(dialogs().shown().size(), 1);
    ASSERT_FALSE(dialogs().shown().first().rows.isEmpty());
    EXPECT_EQ(dialogs().shown().first().rows.first().value(0), QStringLiteral("2000-01"));
    EXPECT_TRUE(screen->depMesCard->isEmpty()) << "a cancelled lookup sets no month";
}

TEST_F(MonthLookup, AtABranchOnlyThatBranchsMonthsAreListed)
{
    // The login comes before the screen opens, because the screen takes its mode from it. The menu
    // added for another branch must not appear, so the list starts with this month.
    logInAtBranch(QStringLiteral("ADMIN"), QStringLiteral("0001"), QStringLiteral("FILIAL CENTRO"));
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    const QList<QDate> months = monthsWithMenus(false);

    dialogs().answerLookupRow(0);
    EXPECT_TRUE(screen->btpMes->execute());
    ASSERT_EQ(dialogs().shown().size(), 1);
    ASSERT_EQ(dialogs().shown().first().rows.size(), months.size());
    for (int row = 0; row < months.size(); ++row) {
        EXPECT_EQ(dialogs().shown().first().rows.at(row).value(0),
                  months.at(row).toString(QStringLiteral("MM/yyyy")));
    }
    EXPECT_EQ(screen->depMesCard->Date(), months.first());
    EXPECT_EQ(screen->filiaisSelection(), QStringLiteral("T"));
}

// Each stop must show its message once, throw EHostError with the same text and keep the month
// that was there. In the Lista case the branch and service selections both end up empty; in the
// others both are "T".
TEST_F(MonthLookup, StopsWithItsMessagesAndLeavesTheMonthAlone)
{
    struct Case
    {
        const char *name;
        QString central;
        bool listaFili;
        QString error;
        const char *filiaisAfter;
    };
    const Case cases[] = {
        {"no central", QString(), false, QStringLiteral("Central deve ser informada."), "T"},
        {"not a central", QStringLiteral("0001"), false, QStringLiteral("Central não cadastrada."),
         "T"},
        {"Lista without branches", QStringLiteral("0100"), true,
         QStringLiteral("Filial agregada deve ser informada."), ""},
        {"no month has menus", ExtraData::barrenCentral, false, nHaCard, "T"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clear();
        TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
        ASSERT_NE(screen, nullptr);
        screen->medCdCentral->setText(c.central);
        if (c.listaFili)
            screen->rbtListaFili->click();
        // A month set beforehand shows that the failed lookup neither clears nor replaces it.
        screen->depMesCard->SetDate(QDate(2024, 5, 1));
        // The message box appears before the exception reaches the test, so its answer has to be
        // waiting.
        dialogs().answerOk();
        try {
            screen->btpMes->execute();
            ADD_FAILURE() << "the lookup went on";
        } catch (const EHostError &error) {
            EXPECT_EQ(error.message(), c.error);
        }
        EXPECT_EQ(dialogs().texts(), QStringList {c.error});
        EXPECT_EQ(screen->depMesCard->Date(), QDate(2024, 5, 1));
        EXPECT_EQ(screen->filiaisSelection(), QString::fromLatin1(c.filiaisAfter));
        // Services are "T" once the lookup got that far, even when it stops later.
        EXPECT_EQ(screen->servicosSelection(), c.listaFili ? QString() : QStringLiteral("T"));
        // Each case gets a new screen, since the Lista choice and the selections would otherwise
        // carry over. The events are run so that the closing is finished before the next one
        // opens.
        screen->Close();
        processEvents();
    }
}

// Lista for services with nothing chosen doesn't stop the lookup, unlike Lista for branches. The
// selection becomes "T" while the radio button stays on Lista, and the full list of months is
// shown.
TEST_F(MonthLookup, ServiceListAloneStillAsksForAllServices)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    screen->medCdCentral->setText(QStringLiteral("0100"));
    screen->rbtListaServ->click();
    dialogs().answerCancel();
    screen->btpMes->execute();
    EXPECT_EQ(screen->servicosSelection(), QStringLiteral("T"));
    EXPECT_TRUE(screen->rbtListaServ->isChecked());
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().rows.size(), monthsWithMenus(true).size());
}

// A row's month decides: the 20th gives the 1st, and the name is the month's.
TEST_F(MonthLookup, ChosenRowSetsTheFirstDayAndItsName)
{
    TfrmLiberaCardProd screen;
    DataPacket packet;
    packet.addField(QStringLiteral("DTMESCARD"), FieldType::Text, 18);
    packet.addField(QStringLiteral("DTORDENA"), FieldType::DateTime);
    // The month text is deliberately no date, so the name and the chosen month can only come from
    // DTORDENA.
    packet.appendRow({QStringLiteral("qualquer"), QDateTime(QDate(2024, 11, 20), QTime(13, 5))});
    screen.cdsMesCard->setData(packet);
    EXPECT_EQ(screen.cdsMesCardNMMES->AsString(), QStringLiteral("novembro"));
    // The handler is called directly, as after a choice in the lookup, with the packet's only row
    // current. From 20 November 2024 at 13:05 it must drop day and time and set 1 November, whose
    // month ends on the 30th.
    screen.btpMesAfterPesq(screen.btpMes);
    EXPECT_EQ(screen.depMesCard->Date(), QDate(2024, 11, 1));
    EXPECT_EQ(screen.depMesCard->GetUltDia(), QDate(2024, 11, 30));
}

TEST_F(MonthLookup, LeavingTheMonthChecksItsDate)
{
    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    screen->depMesCard->setFocus();
    // Written into the inner line edit to stand for typing. There is no month 13, so the text
    // can't become a date.
    screen->depMesCard->lineEdit()->setText(QStringLiteral("13/2024"));
    dialogs().answerOk();
    screen->cbbTipoCusto->setFocus();
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Error);

    screen->depMesCard->setFocus();
    // With a valid date the same move of focus must add no message, so the count stays at the one
    // from before.
    screen->depMesCard->SetDate(QDate(2024, 12, 1));
    screen->cbbTipoCusto->setFocus();
    EXPECT_EQ(dialogs().shown().size(), 1);
}

// Only a move to another control of the screen leaves the month: another window taking the
// focus, or the screen closing, checks nothing.
TEST_F(MonthLookup, FocusGoingOutsideTheScreenChecksNoDate)
{
    struct Case
    {
        const char *name;
        // Takes the focus away from the month box in the manner under test; the screen may be
        // closed when it returns.
        std::function<void(TfrmLiberaCardProd &)> away;
    };
    const Case cases[] = {
        {"another window",
         [this](TfrmLiberaCardProd &) {
             // The MDI area owns the new subwindow, so it isn't deleted here; the loop below
             // closes it.
             QMdiSubWindow *other = mdiArea()->addSubWindow(new QLineEdit);
             other->show();
             mdiArea()->setActiveSubWindow(other);
             other->widget()->setFocus();
         }},
        {"the screen closes",
         [](TfrmLiberaCardProd &screen) {
             screen.Close();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clear();
        TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
        ASSERT_NE(screen, nullptr);
        screen->depMesCard->setFocus();
        screen->depMesCard->lineEdit()->setText(QStringLiteral("13/2024"));
        // Without the focus really inside the month box, nothing would leave it and the case would
        // pass without testing anything.
        ASSERT_TRUE(screen->depMesCard->isAncestorOf(QApplication::focusWidget()));
        c.away(*screen);
        processEvents();
        EXPECT_TRUE(dialogs().shown().isEmpty());
        // The global pointer is asked instead of the local one, which may point to a screen
        // already gone after the closing case. After the other case the screen is still open and
        // is closed here.
        if (frmLiberaCardProd) {
            frmLiberaCardProd->Close();
            processEvents();
        }
        // The list is a copy, so windows can close while it is walked. None may stay behind to
        // take the focus in the next case.
        for (QMdiSubWindow *window : mdiArea()->subWindowList())
            window->close();
        processEvents();
    }
}

} // namespace
