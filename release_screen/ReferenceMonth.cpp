// The reference month: its lookup over the months that have menus, and the month-year mask.

#include "release_screen/Cli_cdp31400.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"
#include "core/FormatDateTime.h"
#include "core/FormatSettings.h"
#include "protocol/ReleaseServiceCalls.h"

#include "components/TDateEditPlus.h"
#include "errors/HostError.h"
#include "net/CheckResultServ.h"
#include "net/TNetConnection.h"
#include "util/EnteredText.h"

#include <QDate>
#include <QDateTime>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

constexpr int maskLimit = 15;

// 1-based position of the first occurrence, 0 when absent.
qsizetype positionOf(const QString &pattern, const QString &text)
{
    return text.indexOf(pattern, 0, Qt::CaseSensitive) + 1;
}

// Deletes up to count characters from the 1-based position; nothing outside the text.
void deleteAt(QString &text, qsizetype position, qsizetype count)
{
    if (position < 1 || position > text.size())
        return;
    text.remove(position - 1, count);
}

QDate firstDayOf(const QDateTime &dateTime)
{
    const QDate date = dateTime.date();
    return date.isValid() ? QDate(date.year(), date.month(), 1) : QDate();
}

} // namespace

QString TfrmLiberaCardProd::Mascara() const
{
    QString format = formatSettings().ShortDateFormat.left(maskLimit);

    // The day goes, with the separator before it.
    const qsizetype removed = positionOf(QStringLiteral("dd"), format) > 0 ? 3 : 2;
    const qsizetype day = positionOf(QStringLiteral("d"), format);
    if (day == 1)
        deleteAt(format, 1, removed);
    else
        deleteAt(format, day - 1, removed);

    // Two-digit month: the first M is doubled (an M is put in front when there is none).
    if (positionOf(QStringLiteral("MM"), format) == 0) {
        const qsizetype month = positionOf(QStringLiteral("M"), format);
        format = format.left(month) + QLatin1Char('M') + format.mid(month);
    }
    return format.left(maskLimit);
}

void TfrmLiberaCardProd::btpMesBeforePesq(QObject *sender, bool &flag)
{
    Q_UNUSED(sender)
    Q_UNUSED(flag)
    const QString mask = Mascara();
    if (!netLibCardProd->Connected())
        netLibCardProd->setConnected(true);

    if (rbtTodosFili->isChecked())
        stFiliais = QStringLiteral("T");
    else if (EmptyString(stFiliais))
        MensErro(msgPadrao->Msg(QStringLiteral("AGREG_INF")), true);
    // No service list chosen yet: the months of all services.
    if (EmptyString(stServicos))
        stServicos = QStringLiteral("T");

    Variant raw;
    if (ntbFilial->currentIndex() != 0) {
        // At a branch: that branch alone, sent by value.
        const QString branch = medCdFilial->text();
        raw = getMesCard(*netLibCardProd, medCdCentral->text(), stServicos, branch);
    } else {
        Vd_CdFilial(true);
        // The check may have rewritten the code, and a changed code selects "Todas".
        if (rbtTodosFili->isChecked())
            stFiliais = QStringLiteral("T");
        raw = getMesCard(*netLibCardProd, medCdCentral->text(), stServicos, stFiliais);
    }
    cdsMesCard->setData(CheckResultServ(raw, true, 0));

    cdsMesCard->First();
    while (!cdsMesCard->Eof()) {
        cdsMesCard->Edit();
        cdsMesCardDTMESCARD->setAsString(FormatDateTime(mask, cdsMesCardDTORDENA->AsDateTime()));
        cdsMesCard->Post();
        cdsMesCard->Next();
    }
    cdsMesCard->First();

    if (cdsMesCard->IsEmpty())
        MensErro(msgPadrao->Msg(QStringLiteral("N_HA_CARD_CAD")), true);

    // The list opens on the month already in the box, so that the planner sees it chosen.
    const QDate typed = firstDayOf(QDateTime(depMesCard->Date(), QTime(0, 0)));
    if (!typed.isValid())
        return;
    for (cdsMesCard->First(); !cdsMesCard->Eof(); cdsMesCard->Next()) {
        if (firstDayOf(cdsMesCardDTORDENA->AsDateTime()) == typed)
            return;
    }
    cdsMesCard->First();
}

void TfrmLiberaCardProd::btpMesAfterPesq(QObject *sender)
{
    Q_UNUSED(sender)
    depMesCard->SetDate(firstDayOf(cdsMesCardDTORDENA->AsDateTime()));
}

void TfrmLiberaCardProd::cdsMesCardCalcFields(TClientDataSet &dataSet)
{
    Q_UNUSED(dataSet)
    const QDate first = firstDayOf(cdsMesCardDTORDENA->AsDateTime());
    // A row without a date has no month to name.
    if (first.isValid())
        cdsMesCardNMMES->setAsString(
            FormatDateTime(QStringLiteral("mmmm"), QDateTime(first, QTime(0, 0))));
}

void TfrmLiberaCardProd::depMesCardExit(QObject *sender)
{
    Q_UNUSED(sender)
    depMesCard->CheckValidDate();
}
