/*
 * Checks how the report screen arranges itself in print and log mode, with and without the filter
 * group, and that its controls, texts and datasets are set up as expected. The mode is passed to
 * openReport, while the filter group follows boVisibleGrbCard, which has to be set before opening.
 * The checks run in a callback while the report is open, and what is needed later is copied out of
 * it.
 */
#include "ReportFixture.h"

#include "release_report/Cli_cdp31401.h"
#include "release_report/TfrmRelCardNLib.h"
#include "release_screen/Cli_cdp31400.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"

#include "components/TButtonFlat.h"
#include "data/TClientDataSetSource.h"
#include "messages/TMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

namespace {

// Plain copies of what the report showed, because its controls must not be touched once openReport
// has returned.
struct Layout
{
    QString title;
    bool releaseButton = false;
    bool filterGroup = false;
    int formHeight = 0;
    int helpLeft = 0;
    int cancelLeft = 0;
    QString firstTitleEntry;
    int titleIndex = -1;
    int previews = 0;
    bool barClean = false;
    QString barProblem;
};

// Visible controls of the bar: inside it and apart from each other.
QString barProblem(const TfrmRelCardNLib &report)
{
    // Starts at (0, 0) because a child's geometry is given in its parent's coordinates. For the
    // same reason only direct children are compared: deeper ones are measured from another origin.
    const QRect bar(QPoint(0, 0), report.panBotoes->size());
    const QList<QWidget *> controls =
        report.panBotoes->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    QList<QWidget *> visible;
    for (QWidget *control : controls) {
        // Asks whether the control would show if the bar does, so a control hidden by the mode,
        // such as the release button in print mode, is left out.
        if (control->isVisibleTo(report.panBotoes))
            visible << control;
    }
    for (QWidget *control : visible) {
        if (!bar.contains(control->geometry()))
            return control->objectName() + QStringLiteral(" is clipped");
        for (QWidget *other : visible) {
            // Touching edges are no overlap: the release button at x 137, 21 wide, covers 137 to
            // 157, and a neighbour may begin at 158.
            if (other != control && other->geometry().intersects(control->geometry()))
                return control->objectName() + QStringLiteral(" overlaps ") + other->objectName();
        }
    }
    // An empty text means no problem was found; otherwise the first one met is named.
    return QString();
}

class ReportModes : public ReportTest
{
protected:
    Layout openAndLook(bool logMode, bool visibleGrbCard)
    {
        boVisibleGrbCard = visibleGrbCard;
        Layout seen;
        openReport(logMode, reportRows(), [&](TfrmRelCardNLib &report) {
            seen.title = report.windowTitle();
            seen.releaseButton = report.btnLiberar->isVisibleTo(&report);
            seen.filterGroup = report.grbCardapio->isVisibleTo(&report);
            seen.formHeight = report.formHeight();
            seen.helpLeft = report.panHelp->x();
            seen.cancelLeft = report.sbtCancel->x();
            seen.firstTitleEntry = report.cbbTitulo->itemText(0);
            seen.titleIndex = report.cbbTitulo->currentIndex();
            seen.barProblem = barProblem(report);

            // Another window takes the focus and gives it back, as a closing preview does: the
            // screen activates again and must click nothing.
            QWidget other;
            other.show();
            other.activateWindow();
            // Both waits matter: without a real loss and return of focus, the count of previews
            // would prove nothing about activation.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
            other.close();
            report.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&report));
            // Lets whatever the activation has queued run while the report is still open, so that
            // a second preview would be counted.
            processEvents();
        });
        for (const ShownDialog &shown : dialogs().shown()) {
            if (shown.kind == DialogKind::Preview)
                ++seen.previews;
        }
        // Cleared after counting, so that the next case starts from zero previews.
        dialogs().clear();
        return seen;
    }
};

TEST_F(ReportModes, PrintAndLogModesLayTheScreenOut)
{
    struct Case
    {
        const char *name;
        bool logMode;
        bool visibleGrbCard;
        QString title;
        bool releaseButton;
        int formHeight;
        int helpLeft;
        int cancelLeft;
        int previews;
    };
    const QString logTitle = QStringLiteral("Log de cardápios não liberados");
    // The release button pushes its neighbours right: help from 138 to 174, cancel from 172 to
    // 209. The filter group accounts for the layout height, 165 with it and 96 without.
    const Case cases[] = {
        {"print mode, from the print request", false, true, printTitle, false, 165, 138, 172, 0},
        {"log mode, from a release", true, false, logTitle, true, 96, 174, 209, 1},
        {"log mode with the filter group (a direct call)", true, true, logTitle, true, 165, 174,
         209, 1},
        {"print mode without the filter group", false, false, printTitle, false, 96, 138, 172, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Layout seen = openAndLook(c.logMode, c.visibleGrbCard);
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.releaseButton, c.releaseButton);
        EXPECT_EQ(seen.filterGroup, c.visibleGrbCard);
        // The log's window grows below its layout by the line about its button.
        if (c.logMode)
            EXPECT_GT(seen.formHeight, c.formHeight);
        else
            EXPECT_EQ(seen.formHeight, c.formHeight);
        EXPECT_EQ(seen.helpLeft, c.helpLeft);
        EXPECT_EQ(seen.cancelLeft, c.cancelLeft);
        EXPECT_EQ(seen.previews, c.previews) << "the log clicks its preview once, at first";
        EXPECT_TRUE(seen.barProblem.isEmpty()) << seen.barProblem.toStdString();
        if (!c.logMode) {
            EXPECT_EQ(seen.firstTitleEntry, printTitle);
            EXPECT_EQ(seen.titleIndex, 0);
        }
    }
}

// The log's window says what it is and what its button does; print mode says nothing of it.
TEST_F(ReportModes, TheLogsWindowNamesItselfOnceAndExplainsItsButton)
{
    const QString logTitle = QStringLiteral("Log de cardápios não liberados");
    for (const bool logMode : {true, false}) {
        for (const bool visibleGrbCard : {false, true}) {
            SCOPED_TRACE(std::string(logMode ? "log mode" : "print mode")
                         + (visibleGrbCard ? ", filter group" : ""));
            boVisibleGrbCard = visibleGrbCard;
            openReport(logMode, reportRows(), [&](TfrmRelCardNLib &report) {
                QStringList codes;
                // Two labels can carry the screen's code, but exactly one may be visible: with
                // both shown the list would hold CDP31401 twice, with neither it would be empty.
                for (const QLabel *label : {report.lblCodTela, report.lblCodRel}) {
                    if (label->isVisible())
                        codes << label->text();
                }
                EXPECT_EQ(codes, QStringList {QStringLiteral("CDP31401")});
                EXPECT_EQ(report.cbbTitulo->count(), 1);
                EXPECT_EQ(report.cbbTitulo->currentText(), logMode ? logTitle : printTitle);

                QLabel *hint = report.findChild<QLabel *>(QStringLiteral("lblLiberar"));
                ASSERT_NE(hint, nullptr);
                EXPECT_EQ(hint->isVisible(), logMode);
                // Leaves only the callback; the loops go on to the next combination.
                if (!logMode)
                    return;
                EXPECT_TRUE(hint->text().startsWith(QStringLiteral("Liberar Cardápio")))
                    << hint->text().toStdString();
                // Wholly inside the window and clear of the other controls.
                const QRect shown(hint->mapTo(&report, QPoint(0, 0)), hint->size());
                EXPECT_TRUE(report.rect().contains(shown));
                // The wrapped text needs this height at the label's present width; with less, its
                // last line would be cut off.
                EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
                for (QWidget *other : {static_cast<QWidget *>(report.cbbTitulo),
                                       static_cast<QWidget *>(report.grbCardapio)}) {
                    // A hidden filter group still has a geometry, which could meet the hint's
                    // without anything overlapping on screen.
                    if (!other->isVisible())
                        continue;
                    // Mapped to the report as the hint is, because the controls sit in different
                    // parents and their own positions cannot be compared.
                    const QRect at(other->mapTo(&report, QPoint(0, 0)), other->size());
                    EXPECT_FALSE(at.intersects(shown)) << other->objectName().toStdString();
                }
                // QRect's bottom is the last row inside, top + height - 1. In a window 200 high
                // the hint must therefore reach row 185 or lower.
                EXPECT_LT(report.height() - shown.bottom(), 16) << "no empty band below it";
            });
            dialogs().clear();
        }
    }
}

TEST_F(ReportModes, ControlsSharedTextsAndDatasets)
{
    boVisibleGrbCard = true;
    // Print mode is opened without the rows, so an empty packet is enough here.
    openReport(false, {}, [&](TfrmRelCardNLib &report) {
        EXPECT_EQ(report.lblCodTela->text(), QStringLiteral("CDP31401"));
        EXPECT_EQ(report.lblCodRel->text(), QStringLiteral("CDP31401"));
        EXPECT_EQ(report.lblCodTela->width(), 50);
        EXPECT_EQ(report.grbDadosRel->height(), 111);
        EXPECT_EQ(report.panBotoes->width(), 249);
        EXPECT_EQ(report.grbCardapio->parentWidget(), report.grbDadosRel);
        EXPECT_EQ(report.grbCardapio->geometry(), QRect(9, 48, 292, 54));
        EXPECT_EQ(report.grbCardapio->title(), QStringLiteral("Visualizar Cardápio"));
        EXPECT_TRUE(report.grbCardapio->font().bold());
        EXPECT_EQ(report.chbLiberado->text(), QStringLiteral("Liberado"));
        EXPECT_EQ(report.chbLiberado->pos(), QPoint(8, 23));
        EXPECT_EQ(report.chbLiberado->width(), 97);
        EXPECT_TRUE(report.chbLiberado->isChecked());
        EXPECT_EQ(report.chbNLiberado->text(), QStringLiteral("Não Liberado"));
        EXPECT_EQ(report.chbNLiberado->pos(), QPoint(152, 23));
        EXPECT_EQ(report.chbNLiberado->width(), 121);
        EXPECT_TRUE(report.chbNLiberado->isChecked());
        EXPECT_EQ(report.btnLiberar->parentWidget(), report.panBotoes);
        EXPECT_EQ(report.btnLiberar->geometry(), QRect(137, 0, 21, 21));
        EXPECT_EQ(report.btnLiberar->toolTip(), QStringLiteral("Liberar Cardápio"));
        EXPECT_FALSE(report.btnLiberar->icon().isNull());
        // value(0) gives an invalid size when the icon has none, so the comparison fails instead
        // of reading past the list.
        EXPECT_EQ(report.btnLiberar->icon().availableSizes().value(0), QSize(16, 16));

        // The texts the report holds as the release screen does say the same, whichever of the
        // two shows them.
        for (const char *key : {"PROC_DADOS", "LOGCARD", "LIB_OK", "CONF_LIB"}) {
            SCOPED_TRACE(key);
            const QString name = QLatin1String(key);
            // Presence is asserted on both sides first, since two missing texts might otherwise
            // compare as equal.
            ASSERT_TRUE(report.msgPadrao->contains(name));
            ASSERT_TRUE(releaseScreen().msgPadrao->contains(name));
            EXPECT_EQ(report.msgPadrao->Msg(name), releaseScreen().msgPadrao->Msg(name));
        }

        EXPECT_EQ(report.cdsServico->IndexName(), QStringLiteral("Index"));
        // By this index, rows that arrive as 0003, 0001, 0002 are read as 0001, 0002, 0003.
        EXPECT_EQ(report.cdsServico->IndexFieldNames(), QStringLiteral("CDFILIAL;CDSERVFILI"));
        EXPECT_EQ(report.dataSource(), report.dtsServico);
        // This is the report's own dataset, separate from the release screen's of the same name.
        // Its one field is defined beforehand, and opening in print mode must not load it.
        EXPECT_EQ(report.cdsGrupoInformado->fieldCount(), 1);
        EXPECT_EQ(report.cdsGrupoInformado->field(0)->FieldName(), QStringLiteral("CDGRUPOPER"));
        EXPECT_FALSE(report.cdsGrupoInformado->Active());
    });
}

} // namespace
